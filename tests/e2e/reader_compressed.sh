#!/usr/bin/env bash
# Compressed and piped inputs. gzip (several members, bgzip blocks) and xz
# (several streams) are recognised by their first bytes, whatever the name,
# and give exactly the results of the plain files; "-" reads standard input,
# from a pipe or a redirection, compressed or not. Damaged input is one
# "unable to read" message naming the file, exit status 1 and no results.
source "$(dirname "$0")/lib.bash" "$1"
sys_py=/usr/bin/python3
cp "$DATA/../../../examples/query.fa" q.fa
cp "$DATA/../../../examples/subject.fa" s.fa

# Plain references, one per form (form 8 names the files in its title).
forms=(0 1 2 3 4 5 6 7)
for d in "${forms[@]}"; do
  kelp_run -q -S 1 -d "$d" q.fa s.fa
  cp .lib/out "ref$d.out"
done

# Several gzip members: the file cut in three, each part compressed alone.
split -n 3 -d q.fa part.
for p in part.0*; do gzip -c "$p"; done >members.gz
printf '' | gzip -c >empty-member.gz
cat empty-member.gz members.gz empty-member.gz >members-empty.gz
gzip -9c q.fa >q.fa.gz
gzip -1c s.fa >s.fa.gz
gzip -c q.fa >q.plain-name.fa
xz -c q.fa >q.fa.xz
xz -0c s.fa >s.fa.xz
split -n 2 -d s.fa spart.
for p in spart.0*; do xz -c "$p"; done >s.streams.xz
# Block padding between streams is part of the xz format.
{ xz -c spart.00; head -c 8 /dev/zero; xz -c spart.01; } >s.padded.xz
have_bgzf=0
if "$sys_py" -c 'import Bio.bgzf' 2>/dev/null; then
  # Small blocks, so that the file is many BGZF members.
  "$sys_py" - q.fa q.fa.bgz <<'PY'
import sys
from Bio import bgzf
data = open(sys.argv[1], "rb").read()
with bgzf.BgzfWriter(sys.argv[2], "wb") as w:
    for i in range(0, len(data), 500):
        w.write(data[i:i + 500])
        w.flush()
PY
  have_bgzf=1
else
  echo "skip bgzip blocks: Biopython (python3-biopython) is not installed for $sys_py"
fi

# query | subject
cases="q.fa.gz|s.fa.gz
members.gz|s.fa
members-empty.gz|s.fa.xz
q.plain-name.fa|s.fa
q.fa.xz|s.streams.xz
q.fa|s.padded.xz"
[ $have_bgzf -eq 1 ] && cases+=$'\n'"q.fa.bgz|s.fa"
while IFS='|' read -r qf sf; do
  for d in "${forms[@]}"; do
    begin_case "-d $d $qf $sf: the results of the plain files"
    kelp_run -q -S 1 -d "$d" "$qf" "$sf"
    expect_status 0
    expect_stdout "ref$d.out"
    expect_stderr </dev/null
    end_case
  done
done <<<"$cases"

# Standard input, as a pipe or a file, plain or compressed, on either side.
for d in 1 2; do
  while IFS='|' read -r how left right src; do
    begin_case "-d $d $left $right with $src on standard input ($how)"
    if [ "$how" = pipe ]; then
      cat "$src" | timeout 300 "$KELP" -q -S 1 -d "$d" "$left" "$right" >.lib/out 2>.lib/err
    else
      timeout 300 "$KELP" -q -S 1 -d "$d" "$left" "$right" <"$src" >.lib/out 2>.lib/err
    fi
    _lib_status=$?
    expect_status 0
    expect_stdout "ref$d.out"
    expect_stderr </dev/null
    end_case
  done <<'EOT'
pipe|-|s.fa|q.fa
pipe|-|s.fa.xz|q.fa.gz
pipe|q.fa|-|s.streams.xz
redirection|q.fa.xz|-|s.fa.gz
redirection|-|s.fa|members.gz
EOT
done

# The results of the plain files for -d $1, and nothing on standard error.
expect_plain_results() {
  expect_status 0
  expect_stdout "ref$1.out"
  expect_stderr </dev/null
  end_case
}

# Pipes given by their names, plain or compressed: the reader goes through
# each input once, so a stream that cannot start again reads like its file.
for d in 1 2; do
  begin_case "-d $d with both files as pipes given by name (gzip, xz)"
  timeout 300 "$KELP" -q -S 1 -d "$d" <(gzip -c q.fa) <(xz -c s.fa) >.lib/out 2>.lib/err
  _lib_status=$?
  expect_plain_results "$d"
  begin_case "-d $d with a plain pipe given by name and xz on standard input"
  xz -c q.fa | timeout 300 "$KELP" -q -S 1 -d "$d" - <(cat s.fa) >.lib/out 2>.lib/err
  _lib_status=$?
  expect_plain_results "$d"
done

# The thread that reads and decodes ahead of the checks (with -P above 1,
# from a file's second block on) against one thread reading alone: the
# same results, and the same messages in the same order when the damage
# comes late. KELP_READ_AHEAD=1 forces the thread on these small files.
python3 - <<'PY'
import random
rng = random.Random(7)
with open("late.fa", "w") as f:
    # One warning, written only when this chunk of 120 kb ends, in the
    # decoder's second block of 64 KiB: the damage is in its fifth.
    f.write(">first\n" + "ACGT" * 15 + "*\n" + ("ACGT" * 15 + "\n") * 2000)
    for c in range(40):
        f.write(">c%d\n" % c)
        for _ in range(60):
            f.write("".join(rng.choice("ACGT") for _ in range(60)) + "\n")
PY
gzip -c late.fa | head -c -12 >late.fa.gz
xz -c late.fa | head -c -30 >late.fa.xz
for late in late.fa.gz late.fa.xz; do
  begin_case "$late read by one thread: the warning of its first chunk, then the damage"
  KELP_READ_AHEAD=0 kelp_run -P 1 -d 2 "$late" s.fa
  cp .lib/err "$late.err"
  expect_status 1
  { grep -q '^\* Warning : file ".*" : invalid character .\*' "$late.err" &&
    grep -q '^\* Error : unable to read ".*": truncated' "$late.err" &&
    [ "$(wc -l <"$late.err")" -eq 2 ]; } || _lib_problems+=("stderr: $(cat "$late.err")")
  end_case
done
for how in "KELP_READ_AHEAD=1 -P 4" "KELP_READ_AHEAD=1 -P 2" "KELP_READ_AHEAD=0 -P 4"; do
  read -r env p n <<<"$how"
  for d in 1 2; do
    begin_case "$how: -d $d q.fa.gz s.fa.xz, the results of the plain files"
    env "$env" timeout 300 "$KELP" -q -S 1 -d "$d" "$p" "$n" q.fa.gz s.fa.xz >.lib/out 2>.lib/err </dev/null
    _lib_status=$?
    expect_plain_results "$d"
  done
  for late in late.fa.gz late.fa.xz; do
    begin_case "$how: $late, damaged after a warning: the messages of one thread reading alone"
    env "$env" timeout 300 "$KELP" -d 2 "$p" "$n" "$late" s.fa >.lib/out 2>.lib/err </dev/null
    _lib_status=$?
    expect_status 1
    expect_stdout </dev/null
    expect_stderr "$late.err"
    end_case
  done
done

begin_case "a header-less file on standard input is named -"
grep -v '>' q.fa | gzip -c >nohead.gz
timeout 300 "$KELP" -q -S 1 -d 2 - s.fa <nohead.gz >.lib/out 2>.lib/err
_lib_status=$?
expect_status 0
expect_stderr </dev/null
[ "$(wc -l <.lib/out)" -eq "$(wc -l <ref2.out)" ] || _lib_problems+=("not the results of q.fa")
awk -F '\t' 'NR > 1 && $1 != "-" { bad = 1 } END { exit bad }' .lib/out ||
  _lib_problems+=("a query not named -: $(sed -n 2p .lib/out)")
end_case

# The summary names the files as given.
begin_case "the run summary names the compressed files and standard input"
timeout 300 "$KELP" -d 2 q.fa.gz - <s.fa.xz >.lib/out 2>.lib/err
_lib_status=$?
expect_status 0
grep -q '^  first DNA file : "q.fa.gz", 1 chunk(s)' .lib/err || _lib_problems+=("first file line")
grep -q '^  second DNA file : "-"  2 chunk(s)' .lib/err || _lib_problems+=("second file line")
end_case

# Damaged inputs. name | how it is made | message after the file name
head -c $(($(wc -c <q.fa.gz) - 9)) q.fa.gz >cut.fa.gz
head -c 30 q.fa.gz >short.fa.gz
printf '\037\213hello, this is not deflate data\n' >magic.fa.gz
cat q.fa.gz s.fa >trailing.fa.gz
head -c $(($(wc -c <q.fa.xz) - 20)) q.fa.xz >cut.fa.xz
xz --format=lzma -c q.fa >q.fa.lzma
: >zero.fa.gz
printf '' | gzip -c >nothing.fa.gz
printf '' | xz -c >nothing.fa.xz
{ head -c 40 q.fa.xz; head -c 200 /dev/zero | tr '\0' 'x'; tail -c +241 q.fa.xz; } >flipped.fa.xz
while IFS='|' read -r f message; do
  for side in first second; do
    begin_case "$f as the $side file: $message"
    if [ $side = first ]; then kelp_run -d 2 "$f" s.fa; else kelp_run -d 2 q.fa "$f"; fi
    expect_status 1
    expect_stdout </dev/null
    printf '%s\n' "$message" | sed "s/FILE/$f/" | expect_stderr
    end_case
  done
done <<'EOT'
cut.fa.gz|* Error : unable to read "FILE": truncated gzip data (unexpected end of file) 
short.fa.gz|* Error : unable to read "FILE": truncated gzip data (unexpected end of file) 
magic.fa.gz|* Error : unable to read "FILE": corrupt gzip data (unknown compression method) 
trailing.fa.gz|* Error : unable to read "FILE": corrupt gzip data (incorrect header check) 
cut.fa.xz|* Error : unable to read "FILE": truncated xz data (unexpected end of file) 
flipped.fa.xz|* Error : unable to read "FILE": corrupt xz data 
q.fa.lzma|* Error : unable to read "FILE": lzma-alone (.lzma) data, only gzip and xz are read 
zero.fa.gz|* Error : empty file "FILE"
nothing.fa.gz|* Error : empty file "FILE"
nothing.fa.xz|* Error : empty file "FILE"
EOT

begin_case "damaged input on standard input is named -"
timeout 300 "$KELP" -d 2 q.fa - <cut.fa.gz >.lib/out 2>.lib/err
_lib_status=$?
expect_status 1
expect_stdout </dev/null
printf '* Error : unable to read "-": truncated gzip data (unexpected end of file) \n' | expect_stderr
end_case

begin_case "no result file is filled when an input is damaged"
kelp_run -d 2 -o res.txt q.fa cut.fa.xz
expect_status 1
[ -s res.txt ] && _lib_problems+=("res.txt holds results")
end_case

begin_case "standard input closed"
timeout 300 "$KELP" -d 2 q.fa - <&- >.lib/out 2>.lib/err
_lib_status=$?
expect_status 1
expect_stdout </dev/null
printf '* Error : unable to read "-": standard input is closed \n' | expect_stderr
end_case

begin_case "standard input closed, its descriptor taken by the -o file"
timeout 300 "$KELP" -d 2 -o res.txt - q.fa <&- >.lib/out 2>.lib/err
_lib_status=$?
expect_status 1
printf '* Error : unable to read "-": standard input is closed \n' | expect_stderr
end_case

begin_case "standard input empty"
kelp_run -d 2 q.fa -
expect_status 1
printf '* Error : empty file "-"\n' | expect_stderr
end_case

if script -qec true /dev/null >/dev/null 2>&1; then
  begin_case "standard input a terminal"
  # script gives the command a terminal as its standard input.
  timeout 60 script -qec "'$KELP' -d 2 q.fa - 2>err.txt; echo \$? >rc.txt" /dev/null >/dev/null </dev/null
  _lib_status=$(cat rc.txt 2>/dev/null || echo none)
  expect_status 1
  printf '* Error : unable to read "-": standard input is a terminal \n' >.lib/exp
  cmp -s .lib/exp err.txt || _lib_differs "stderr differs" err.txt
  end_case
else
  echo "skip standard input a terminal (no script from util-linux)"
fi

begin_case "standard input given twice"
kelp_run -d 2 - -
expect_status 1
expect_stdout </dev/null
arg_error_text 'Standard input "-" is given twice ...' | expect_stderr
end_case

finish
