#!/usr/bin/env bash
# FASTQ input: a file whose first record starts with '@' is read as one
# chunk per record, whatever its name, plain, compressed or on standard
# input, on either side, and gives exactly the results of the same records
# as FASTA, in every form, on both hit paths and with -S. Names hold IUPAC
# letters, quality lines start with '@', '>' and '#', some records span
# several lines. A malformed record stops the run before any result.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/stream_genseq.py" . || exit 1
"$py" "$DATA/fastq_of.py" query.fa reads.fq reads.fa || exit 1
"$py" "$DATA/fastq_of.py" subject.fa subject.fq subject.ref.fa || exit 1
gzip -c reads.fq >reads.fq.gz
xz -c reads.fq >reads.fq.xz
cp reads.fq reads.fasta  # the name says nothing
xz -c subject.fq >subject.fq.xz
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && sanitized=1

# same NAME FASTA-ARGS -- FASTQ-ARGS: both runs give the same exit status,
# results and standard error (-q: warnings only), and some results.
same() {
  local name=$1
  shift
  local fa=() fq=()
  while [ "$1" != -- ]; do fa+=("$1"); shift; done
  shift
  fq=("$@")
  begin_case "$name"
  kelp_run -q "${fa[@]}"
  cp .lib/out fa.out
  cp .lib/err fa.err
  local rc=$_lib_status
  kelp_run -q "${fq[@]}"
  expect_status "$rc"
  expect_stdout fa.out
  expect_stderr fa.err
  [ "$rc" -eq 0 ] || _lib_problems+=("exit status $rc")
  [ "$(grep -vc '^#' fa.out)" -ge 1 ] || _lib_problems+=("no results")
  end_case
}

forms="0 1 2 3 4 5 6 7"
[ $sanitized -eq 1 ] && forms="1 2 5"
for d in $forms; do
  same "-d $d: reads as FASTQ" -d "$d" reads.fa subject.fa -- -d "$d" reads.fq subject.fa
done
# query | subject, as FASTQ against the FASTA equivalent
while IFS='|' read -r what fq_q fq_s fa_q fa_s; do
  same "-d 2: $what" -d 2 "$fa_q" "$fa_s" -- -d 2 "$fq_q" "$fq_s"
done <<'EOT'
gzip|reads.fq.gz|subject.fa|reads.fa|subject.fa
named as FASTA|reads.fasta|subject.fa|reads.fa|subject.fa
as the second file|subject.fa|reads.fq.xz|subject.fa|reads.fa
both files FASTQ|reads.fq|subject.fq.xz|reads.fa|subject.ref.fa
EOT
same "-d 2: one file, against itself" -d 2 reads.fa -- -d 2 reads.fq
same "-d 2: -S 7" -d 2 -S 7 reads.fa subject.fa -- -d 2 -S 7 reads.fq subject.fa
for path in scan stream; do
  export KELP_HIT_PATH=$path
  same "-d 2: the $path hit path" -d 2 reads.fa subject.fa -- -d 2 reads.fq subject.fa
  unset KELP_HIT_PATH
done

# Standard input, plain and compressed, as a pipe and a redirection.
kelp_run -q -d 2 reads.fa subject.fa
cp .lib/out ref.out
for how in "pipe|reads.fq" "pipe|reads.fq.gz" "redirection|reads.fq.xz"; do
  IFS='|' read -r way src <<<"$how"
  begin_case "-d 2: $src on standard input ($way)"
  if [ "$way" = pipe ]; then
    cat "$src" | timeout 300 "$KELP" -q -d 2 - subject.fa >.lib/out 2>.lib/err
  else
    timeout 300 "$KELP" -q -d 2 - subject.fa <"$src" >.lib/out 2>.lib/err
  fi
  _lib_status=$?
  expect_status 0
  expect_stdout ref.out
  end_case
done

begin_case "every alignment lies within one read"
kelp_run -q -d 2 -N reads.fq subject.fa
expect_status 0
# read lengths by identifier, then each alignment's query end against its read
awk '/^>/ { split(substr($0, 2), w, " "); id = w[1]; next } { print id, length($0) }' reads.fa >lengths
awk -F '\t' 'NR == FNR { split($0, w, " "); len[w[1]] = w[2]; next }
     FNR > 1 { if (!($1 in len)) { print "unknown query " $1; exit 1 }
               e = $7 > $8 ? $7 : $8; if (e > len[$1]) { print $1 " ends at " e " of " len[$1]; exit 1 } }' \
  lengths .lib/out >check.txt || _lib_problems+=("$(cat check.txt)")
[ "$(wc -l <.lib/out)" -gt 1 ] || _lib_problems+=("no alignment")
end_case

# Malformed records: one message with the line of the record, exit status
# 1, nothing on standard output, no result file filled.
# what | file bytes (printf) | line
good='@a\nACGTACGTAC\n+\nIIIIIIIIII\n'
while IFS='|' read -r what bytes line; do
  printf "$bytes" >bad.fq
  for f in bad.fq bad.fq.gz; do
    [ "$f" = bad.fq.gz ] && gzip -c bad.fq >bad.fq.gz
    begin_case "$what ($f)"
    kelp_run -d 2 -o res.txt reads.fq "$f"
    expect_status 1
    expect_stdout </dev/null
    printf '* Error : file "%s" : malformed FASTQ record on line %s\n' "$f" "$line" | expect_stderr
    [ -s res.txt ] && _lib_problems+=("res.txt holds results")
    end_case
  done
done <<EOT
no + line|${good}@b\nACGT\nIIII\n@c\nA\n+\nI\n|5
quality shorter than the sequence|${good}@b\nACGTACGT\n+\nIIIIIII\n|5
quality longer than the sequence|@a\nACGT\n+\nIIIII\n|1
file cut inside a name line|${good}@b|5
file cut inside the sequence|${good}@b\nACG|5
file cut inside the quality|${good}@b\nACGT\n+\nII|5
a FASTA record after the FASTQ ones|${good}>b\nACGT\n|5
EOT

begin_case "a whole read set cut short"
head -c 12345 reads.fq >cut.fq
kelp_run -d 2 cut.fq subject.fa
expect_status 1
expect_stdout </dev/null
line=$(awk 'BEGIN { n = 0 } { n += length($0) + 1 } n >= 12345 { print NR; exit }' reads.fq)
start=$(head -n "$line" reads.fq | awk '/^@ACGT/ { l = NR } END { print l }')
printf '* Error : file "cut.fq" : malformed FASTQ record on line %s\n' "$start" | expect_stderr
end_case

finish
