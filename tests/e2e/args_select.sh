#!/usr/bin/env bash
# -S errors, raised once the files are read: the argument-error form with
# the first file's name, the usage screen showing the -S value in force,
# no results, exit status 1.
source "$(dirname "$0")/lib.bash" "$1"
long=ACGTTGCAACGTAGCTAGCTAGGATCGATCGGATCGATTAGCATGCATCGA
printf '>long\n%s\n>short\nACGTA\n' "$long" >two.fa
printf '>only\n%s\n' "$long" >one.fa

usage_with_S() { usage_text | sed "/Select sequence/s/(default 0)\$/(default $1)/"; }

# FILE, then the text before the usage screen or the last line (CHUNKS).
missing() {
  if [ $# -eq 1 ]; then
    printf '** ERROR:\n  selected fastachunk does not exist in"%s" file , please check your -S parameter\n' "$1"
  else
    printf '** ERROR: selected fastachunk does not exist in"%s" file , please check your -S parameter (chunks 1 to %s)\n' "$1" "$2"
  fi
}
small() {
  printf '** ERROR:\n  selected query chunk "%s" is too small to be indexed, please change the seed with the -p ##-# parameter\n' "$1"
}
small_last() {
  printf '** ERROR: selected query chunk "%s" is too small to be indexed, please change the seed with the -p ##-# parameter (%s letters, the shortest seed spans %s)\n' "$@"
}

begin_case "-S beyond the chunk count of the only file"
kelp_run -S 3 two.fa
expect_status 1
expect_stdout </dev/null
{ missing two.fa; usage_with_S 3; missing two.fa 2; } | expect_stderr_ends
end_case

begin_case "-S counts the chunks of the first file, not the second"
kelp_run --nbs 2 one.fa two.fa
expect_status 1
expect_stdout </dev/null
{ missing one.fa; usage_with_S 2; missing one.fa 1; } | expect_stderr_ends
end_case

# Ranges A-B: beyond the chunk count or reversed is the same error, with
# the range shown as the -S value in force; a malformed one is refused when
# it is read. A single number keeps reading up to its first non-digit.
while IFS='|' read -r value shown kind; do
  begin_case "-S $value"
  kelp_run -S "$value" two.fa
  expect_status 1
  expect_stdout </dev/null
  case $kind in
    missing) { missing two.fa; usage_with_S "$shown"; missing two.fa 2; } | expect_stderr_ends ;;
    malformed) arg_error_text '"-S" is not followed by an <int>-<int>' | expect_stderr ;;
    outside) arg_error_text '"-S" is followed by integers  outside the range' ' 1 to 2147483647 each' | expect_stderr ;;
  esac
  end_case
done <<'CASES'
2-1|2-1|missing
1-3|1-3|missing
3x|3|missing
1-x||malformed
2-||malformed
1-2x||malformed
1--2||malformed
0-1||outside
1-2147483648||outside
CASES

begin_case "a selected chunk shorter than the smallest seed span"
kelp_run -S 2 two.fa
expect_status 1
expect_stdout </dev/null
{ small two.fa; usage_with_S 2; small_last two.fa 5 12; } | expect_stderr_ends
end_case

skipped='* Warning : "query chunk "short" is too small to be indexed : skipped" '
begin_case "a short chunk is skipped during -S 0 with a warning naming it"
kelp_run -d 3 two.fa one.fa
expect_status 0
expect_stderr_has "$skipped"
cp .lib/out all.out
end_case

begin_case "a range over the short chunk skips it too, with the same results"
kelp_run -d 3 -S 1-2 two.fa one.fa
expect_status 0
expect_stderr_has "$skipped"
expect_stdout all.out
end_case

begin_case "a shorter seed lets the five letters through"
kelp_run -d 3 -p '##-#' -S 2 two.fa
expect_status 0
end_case

finish
