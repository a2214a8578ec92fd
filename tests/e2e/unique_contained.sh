#!/usr/bin/env bash
# -u: an alignment whose aligned pairs of letters all belong to kept
# alignments ranked before it (same strand and chunk pair, higher score or
# the same score and earlier) is dropped; nothing else changes, and the
# summary counts the dropped ones.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/unique_mosaic.py" . || exit 1

run_forms() {  # prefix, then options
  local prefix=$1
  shift
  for form in 2 3 5; do
    kelp_run "$@" -d "$form" query.fa subject.fa
    cp .lib/out "$prefix.d$form"
    cp .lib/err "$prefix.err"
  done
}
run_forms all
run_forms unique -u

begin_case "the mosaic fixture has contained alignments"
read -r before _ < <("$py" "$DATA/unique_check.py" all.d5 all.d3)
[ "$before" -gt 0 ] || _lib_problems+=("none without -u")
end_case

begin_case "none is left with -u"
"$py" "$DATA/unique_check.py" unique.d5 unique.d3 >found
[ "$(head -n 1 found)" = 0 ] || _lib_problems+=("$(tr '\n' ' ' <found)")
end_case

begin_case "-u only removes alignments, in every form"
for form in 2 3 5; do
  # The kept lines in their order, each one unchanged.
  grep -v -x -F -f all.d$form unique.d$form >extra
  [ -s extra ] && _lib_problems+=("form $form: lines not in the full output")
  [ "$(grep -c -x -F -f unique.d$form all.d$form)" -eq "$(wc -l <unique.d$form)" ] ||
    _lib_problems+=("form $form: other count")
done
dropped=$(($(grep -vc '^#' all.d2) - $(grep -vc '^#' unique.d2)))
[ "$dropped" -eq "$before" ] || _lib_problems+=("$dropped dropped, $before contained")
end_case

begin_case "the summary counts the dropped alignments, only with -u"
total=$(sed -n 's/^  # align\. contained =.*total: *\([0-9]*\) $/\1/p' unique.err | head -n 1)
[ "$total" = "$dropped" ] || _lib_problems+=("counter ${total:-missing}, $dropped dropped")
grep -q 'align\. contained' all.err && _lib_problems+=("counter shown without -u")
# It follows the post-processing counter in each pair block.
grep -A1 '# align. postpros' unique.err | grep -c '# align. contained' | grep -qx 2 ||
  _lib_problems+=("counter misplaced")
end_case

begin_case "counted over every query chunk, with any thread count"
# The query three times as three chunks: each meets the same contained ones.
for name in q1 q2 q3; do sed "s/^>q\$/>$name/" query.fa; done >three.fa
kelp_run -u -P 1 -d 2 three.fa subject.fa
cp .lib/out three.p1
want=$((3 * dropped))
for threads in 1 8; do
  kelp_run -u -P "$threads" -d 2 three.fa subject.fa
  cmp -s three.p1 .lib/out || _lib_problems+=("-P $threads: other results")
  got=$(sed -n 's/^  # align\. contained =.*total: *\([0-9]*\) $/\1/p' .lib/err | head -n 1)
  [ "$got" = "$want" ] || _lib_problems+=("-P $threads: counter ${got:-missing}, want $want")
done
end_case

begin_case "--unique is -u"
kelp_run --unique -d 2 query.fa subject.fa
expect_stdout unique.d2
end_case
finish
