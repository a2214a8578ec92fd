#!/usr/bin/env bash
# Form 11, SAM: the header; the fields of two planted copies with a known
# edit script (one on each strand) with hard and soft clips, short and long
# cs, from FASTA (QUAL *) and FASTQ; flags and mapping qualities on a region present twice in the subject
# beside another part of the query, with and without -B; the PAF options
# --eqx, --cs and --mapq against the SAM records of the same alignments;
# BAM with -o name.bam, or the argument error of a build without htslib;
# subject chunks that SAM cannot name apart, refused before the search.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
plant=$DATA/sam_plant.py
"$py" "$plant" gen . || exit 1
"$py" "$DATA/forms_text_plant.py" gen . N || exit 1
version=$("$KELP" -v 2>&1 | sed 's/^version //')

begin_case "header: @HD, an @SQ per subject chunk, @PG with the command line"
kelp_run -q -d 11 -N query.fa subject.fa
expect_status 0
{
  printf '@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:s0\tLN:1300\n@SQ\tSN:s1\tLN:1000\n'
  printf '@PG\tID:kelp\tPN:kelp\tVN:%s\tCL:%s -q -d 11 -N query.fa subject.fa\n' "$version" "$KELP"
} >header.exp
grep '^@' .lib/out >header.got
cmp -s header.exp header.got || _lib_problems+=("header: $(diff header.exp header.got | head -n 4)")
[ "$(grep -vc '^@' .lib/out)" -ge 4 ] || _lib_problems+=("fewer records than planted alignments")
end_case

# name | options | reads | checks of sam_plant.py fields
while IFS='|' read -r name opts reads checks; do
  begin_case "planted copies: $name"
  # shellcheck disable=SC2086
  kelp_run -q -d 11 $opts "$reads" fields_s.fa
  expect_status 0
  # shellcheck disable=SC2086
  "$py" "$plant" fields . .lib/out $checks >check.txt || _lib_problems+=("$(head -n 4 check.txt)")
  end_case
done <<'EOT'
hard clips, short cs||fields_q.fa|
soft clips|--soft-clip|fields_q.fa|soft
long cs|--cs=long|fields_q.fa|long
soft clips and long cs, three threads|--soft-clip --cs=long -P 3|fields_q.fa|soft long
FASTQ reads: QUAL of the aligned letters, reversed on the reverse strand||fields_q.fq|fastq
FASTQ reads, soft clips: QUAL of the whole read|--soft-clip|fields_q.fq|soft fastq
EOT

# FLAG POS MAPQ AS of each record, by position.
records() { grep -v '^@' .lib/out | awk -F '\t' '{ print $2, $4, $5, substr($13, 6) }' | sort -k2,2n; }

begin_case "flags and MAPQ: a copy is secondary, another part of the query supplementary"
kelp_run -q -d 11 -E 1e-5 flags_q.fa flags_s.fa
expect_status 0
records >flags.got
# The region's first copy (subject 201) is primary, its second copy (2001)
# secondary with MAPQ 0, the other part (reverse strand near 1201)
# supplementary with MAPQ 60; the primary's MAPQ is round(60 (1 - s2/s1)).
awk 'NR == 1 { ok = $1 == 0 && $2 == 201; s1 = $4; q1 = $3 }
     NR == 2 { ok = ok && $1 == 2064 && $2 > 1190 && $2 <= 1201 && $3 == 60 }
     NR == 3 { ok = ok && $1 == 256 && $2 == 2001 && $3 == 0; s2 = $4 }
     END { exit !(NR == 3 && ok && q1 == int(60 * (1 - s2 / s1) + 0.5) && q1 > 0 && q1 < 60) }' flags.got ||
  _lib_problems+=("records (FLAG POS MAPQ AS): $(tr '\n' ';' <flags.got)")
end_case

begin_case "flags and MAPQ with -B query: the copy is dropped"
kelp_run -q -d 11 -E 1e-5 -B query flags_q.fa flags_s.fa
records >best.got
awk 'NR == 1 { ok = $1 == 0 && $2 == 201 && $3 == 60 }
     NR == 2 { ok = ok && $1 == 2064 && $3 == 60 }
     END { exit !(NR == 2 && ok) }' best.got || _lib_problems+=("records: $(tr '\n' ';' <best.got)")
end_case

begin_case "-O 1: the one record written is primary, alone on its query"
kelp_run -q -d 11 -E 1e-5 -O 1 flags_q.fa flags_s.fa
records >one.got
awk '{ ok = int($1 / 256) % 8 == 0 && $3 == 60 } END { exit !(NR == 1 && ok) }' one.got ||
  _lib_problems+=("records: $(tr '\n' ';' <one.got)")
end_case

# The PAF of the same run with the options: its CIGAR, cs and MAPQ are the
# SAM record's; without them PAF is as before, with the same 11 columns
# and NM, AS and ZE tags.
for pair in "query.fa subject.fa" "flags_q.fa flags_s.fa" "fields_q.fa fields_s.fa"; do
  begin_case "PAF --eqx --cs --mapq and SAM agree: $pair"
  # shellcheck disable=SC2086
  kelp_run -q -d 11 $pair
  cp .lib/out same.sam
  # shellcheck disable=SC2086
  kelp_run -q -d 6 --eqx --cs --mapq $pair
  expect_status 0
  cp .lib/out with.paf
  "$py" "$plant" consistent same.sam with.paf >check.txt || _lib_problems+=("$(head -n 4 check.txt)")
  # shellcheck disable=SC2086
  kelp_run -q -d 6 $pair
  cut -f 1-11,13-15 with.paf | cmp -s - <(cut -f 1-11,13-15 .lib/out) ||
    _lib_problems+=("columns 1-11 or NM/AS/ZE differ from the plain PAF")
  awk -F '\t' 'NF != 16 || $12 != 255 || $16 !~ /^cg:Z:([0-9]+[MID])+$/ { bad = 1 } END { exit bad }' .lib/out ||
    _lib_problems+=("the plain PAF is not 16 columns with MAPQ 255 and an M/I/D CIGAR")
  end_case
done

begin_case "long cs in PAF, the short one of SAM spelled out"
kelp_run -q -d 6 --cs=long fields_q.fa fields_s.fa
awk -F '\t' '$17 !~ /^cs:Z:=[ACGT]+/ || $17 ~ /:[0-9]/ { bad = 1 } END { exit bad || NR != 2 }' .lib/out ||
  _lib_problems+=("cs tags: $(cut -f 17 .lib/out | cut -c 1-40 | tr '\n' ' ')")
end_case

# BAM: a binary that links htslib writes it; one built without refuses the
# name as an argument error.
if grep -q -a sam_write1 "$KELP"; then
  begin_case "-o name.bam writes BAM with the SAM records"
  kelp_run -q -d 11 -o out.bam fields_q.fa fields_s.fa
  expect_status 0
  expect_stdout </dev/null
  [ "$(head -c 4 out.bam | od -An -tx1 | tr -d ' ')" = 1f8b0804 ] || _lib_problems+=("not BGZF")
  [ "$(gzip -dc out.bam 2>/dev/null | head -c 4)" = "$(printf 'BAM\001')" ] || _lib_problems+=("no BAM magic")
  gzip -dc out.bam 2>/dev/null | grep -a -q '@SQ	SN:s1	LN:2000' || _lib_problems+=("no header text")
  end_case
else
  begin_case "-o name.bam without htslib: an argument error naming it"
  kelp_run -q -d 11 -o out.bam fields_q.fa fields_s.fa
  expect_status 1
  arg_error_text "Can't write BAM file \"out.bam\" : this kelp was built without htslib" | expect_stderr
  end_case
fi
# SAM names each reference once: refused before the search, as input
# errors. A read without a name is "*".
sed -n 2p fields_s.fa >letters
{ echo '>x one'; cat letters; echo '>x two'; rev letters; } >twice.fa
{ echo '>'; cat letters; } >nameless.fa
while IFS="|" read -r name subject message need; do
  begin_case "$name"
  kelp_run -q -d 11 fields_q.fa "$subject"
  expect_status 1
  printf '* Error : file "%s" : %s : SAM needs %s\n' "$subject" "$message" "$need" | expect_stderr
  expect_stdout </dev/null
  end_case
done <<'EOT'
two subject chunks with one identifier|twice.fa|chunks 1 and 2 have the same identifier "x"|one name per reference sequence
a subject chunk without identifier|nameless.fa|chunk 1 has no identifier|a name per reference sequence
EOT
begin_case "a query chunk without identifier: QNAME *"
{ echo '>'; sed -n 2p fields_q.fa; } >read.fa
kelp_run -q -d 11 read.fa fields_s.fa
expect_status 0
[ "$(grep -v '^@' .lib/out | cut -f 1,2,4 | tr '\t\n' ' ;')" = "* 0 501;" ] ||
  _lib_problems+=("records: $(grep -v '^@' .lib/out | cut -f 1-5)")
end_case

begin_case "-o name.bam with another form: that form's text"
kelp_run -q -d 6 -o other.bam fields_q.fa fields_s.fa
expect_status 0
[ "$(cut -f 1 other.bam | tr '\n' ' ')" = "q1 q2 " ] || _lib_problems+=("not the PAF lines")
end_case
finish
