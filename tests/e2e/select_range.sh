#!/usr/bin/env bash
# -S A-B searches chunks A..B of the first file with the statistics of the
# whole file, so for sort codes that keep the first file's chunks in order
# the range runs, concatenated with each header line once, are the run over
# every chunk, byte for byte. The parameters block says which chunks were
# searched and whether the -O limit was reached.
source "$(dirname "$0")/lib.bash" "$1"
python3 "$DATA/workflow_genseq.py" gen >/dev/null
q=gen/query.fa
s=gen/subject.fa

# concatenated FORM SORT RANGES...: the range runs glued as a gather does.
concatenated() {
  local form=$1 sort=$2 first=yes r
  shift 2
  for r in "$@"; do
    "$KELP" -d "$form" -s "$sort" -S "$r" "$q" "$s" </dev/null 2>/dev/null >part
    if [ $first = no ] && [ "$form" -ge 2 ] && [ "$form" -le 4 ]; then tail -n +2 part; else cat part; fi
    first=no
  done
}

# Every form with the default sort; the other codes that keep the chunks in
# order with a header form and a headerless one.
for case in 70:0 70:1 70:2 70:3 70:4 70:5 10:2 10:5 35:2 35:5 78:3 78:5; do
  sort=${case%:*} form=${case#*:}
  begin_case "-s $sort -d $form: ranges 1-4, 5-9, 10-12 glued = every chunk"
  kelp_run -d "$form" -s "$sort" "$q" "$s"
  expect_status 0
  concatenated "$form" "$sort" 1-4 5-9 10-12 | expect_stdout
  [ -s .lib/out ] || _lib_problems+=("no results at all")
  end_case
done

begin_case "gapped statistics and culling (-g -u) keep the ranges exact"
kelp_run -d 2 -g -u "$q" "$s"
for r in 1-6 7-12; do
  "$KELP" -d 2 -g -u -S "$r" "$q" "$s" </dev/null 2>/dev/null >"part$r"
done
{ cat part1-6; tail -n +2 part7-12; } | expect_stdout
end_case

begin_case "a range over every chunk is the run over every chunk"
kelp_run -d 2 "$q" "$s"
cp .lib/out all.txt
kelp_run -d 2 -S 1-12 "$q" "$s"
expect_stdout all.txt
end_case

begin_case "the parameters block of a range run"
kelp_run -d 3 -S 5-9 "$q" "$s"
expect_status 0
found=$(($(wc -l <.lib/out) - 1))
expect_stderr_has '  first DNA file : "gen/query.fa", 12 chunk(s), (overall size : '
grep -A3 '^  tolerance  = 5%$' .lib/err | tail -n 3 >lines.txt
{
  printf '  chunks searched = 5-9 of 12\n  -O limit reached = no\n'
  grep -E "^  -O limit use = [0-9]+ candidates in the fullest score class, $found alignments\$" lines.txt
} >expected.txt
cmp -s lines.txt expected.txt || _lib_problems+=("range lines: $(cat lines.txt)")
[ "$(grep -c '^  # keys removed' .lib/err)" = 2 ] || _lib_problems+=("not two pair blocks as with -S 0")
grep -q 'the -S 0 parameter' .lib/err && _lib_problems+=("the -S 0 warning")
end_case

begin_case "a range run that meets the -O limit says so"
kelp_run -d 3 -O 3 -S 1-12 "$q" "$s"
expect_status 0
expect_stderr_has '  -O limit reached = yes'
end_case

begin_case "a single -S number prints no range lines"
kelp_run -d 3 -S 5 "$q" "$s"
expect_status 0
grep -q 'chunks searched\|-O limit use' .lib/err && _lib_problems+=("range lines with -S 5")
grep -q -x '  -O limit reached = no' .lib/err || _lib_problems+=("no -O line, said by every run")
end_case

finish
