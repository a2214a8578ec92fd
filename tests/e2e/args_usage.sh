#!/usr/bin/env bash
# The usage screen, the version text and the argument warnings: -h and -v
# end the run at once with status 0, and the screen shows the values in
# force when it is written.
source "$(dirname "$0")/lib.bash" "$1"
printf '>a\nACGTACGTACGTACGTACGT\n' >a.fa

for help in -h --help; do
  begin_case "$help shows the defaults"
  kelp_run "$help"
  expect_status 0
  expect_stdout </dev/null
  usage_text | expect_stderr
  end_case
done

begin_case "-h ends the loop: later arguments are not examined"
kelp_run -h missing.fa -X 500
expect_status 0
usage_text | expect_stderr
end_case

begin_case "arguments before -h are examined first"
kelp_run missing.fa -h
expect_status 1
arg_error_text "Can't open file \"missing.fa\"" ": No such file or directory" | expect_stderr
end_case

begin_case "values set before -h are the ones shown"
kelp_run -X 30 -E 123456 -e 3.14159 -t 1234 -O 7 -S 2 -T 3 -c 1 -a 9 -i 10 -m 11 \
  -W 5,6 -w 2.5 -M 1 -d 3 -r 0 -s 12 -l -h
expect_status 0
usage_text | sed \
  -e 's/(default 25)$/(default 30)/' \
  -e '/E-value/s/(default 10)$/(default 1.2e+05)/' \
  -e 's/and 6 (default 2.80)$/and 6 (default 3.14)/' \
  -e 's/+inf (default 0.001)$/+inf (default 1.2e+03)/' \
  -e 's/(default 1000000)$/(default 7)/' \
  -e '/Select sequence/s/(default 0)$/(default 2)/' \
  -e 's/(default 16 bp)$/(default 3 bp)/' \
  -e '/seed hit Criterion/s/(default 2)$/(default 1)/' \
  -e 's/(default 5%)$/(default 9%)/' \
  -e 's/(default 8%)$/(default 10%)/' \
  -e 's/(default 25%)$/(default 11%)/' \
  -e 's/(default <64,65536>)$/(default <5,6>)/' \
  -e 's/(default 16)$/(default 2.5)/' \
  -e 's/Matrix (default 3):$/Matrix (default 1):/' | expect_stderr
end_case

begin_case "the seed list shows the current patterns in table order"
kelp_run -p '#@#--#,##-#' -h
expect_status 0
usage_text | sed 's/(default  "###-#@-##@##,###--#-#--#-###")$/(default  "##-#,#@#--#")/' |
  expect_stderr
end_case

for version in -v --version; do
  begin_case "$version"
  kelp_run "$version"
  expect_status 0
  expect_stdout </dev/null
  printf 'version 1.14\n' | expect_stderr
  end_case
done

begin_case "-v ends the run before a later invalid argument, after earlier ones"
kelp_run -o made.txt a.fa -v -X 500 nothing.fa
expect_status 0
printf 'version 1.14\n' | expect_stderr
[ -f made.txt ] && [ ! -s made.txt ] || _lib_problems+=("-o before -v did not create an empty file")
end_case

begin_case "-o creates its file at once; an earlier -o is left as it was"
printf 'old\n' >first.txt
kelp_run -o first.txt --output second.txt -h
expect_status 0
[ "$(cat first.txt)" = old ] && [ -f second.txt ] && [ ! -s second.txt ] ||
  _lib_problems+=("first.txt changed or second.txt not created empty")
end_case

# Warnings of the cost options, each once and in command-line order.
match='* Warning : "match costs are converted into positive value" \n'
mismatch='* Warning : "mismatch costs (transition/transversion/other) are converted into negative values" \n'
gaps='* Warning : "gaps costs are converted into negative values" \n'
while IFS='|' read -r name args warnings; do
  begin_case "$name"
  # shellcheck disable=SC2086
  kelp_run $args -h
  expect_status 0
  { printf "$warnings"; usage_text; } | expect_stderr
  end_case
done <<EOT
-C 5,4 turns the mismatch positive|-C 5,4|$mismatch
-C -5 turns the match negative|-C -5|$match
-C -5,4 gives both, match first|-C -5,4|$match$mismatch
-C 3 warns about nothing|-C 3|
-C 1,-1,-1,1 checks the 'other' cost too|-C 1,-1,-1,1|$mismatch
-C with 16 values never warns|-C -1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16|
-G 3,-2 turns the gaps negative|-G 3,-2|$gaps
-G -3,4 warns once|--Gaps -3,4|$gaps
-G 0,0 is not positive|-G 0,0|
each option warns in turn|-C 5,4 -G 1,1 -C -2|$mismatch$gaps$match
EOT

finish
