#!/usr/bin/env bash
# Argument errors: the message after "** ERROR:", then the usage screen,
# nothing on standard output, exit status 1.
source "$(dirname "$0")/lib.bash" "$1"
printf '>a\nACGTACGTACGTACGTACGT\n' >a.fa
cp a.fa b.fa
cp a.fa c.fa

# message | arguments (split at spaces)
while IFS='|' read -r message args; do
  begin_case "${args:-no argument}"
  # shellcheck disable=SC2086
  kelp_run $args
  expect_status 1
  expect_stdout </dev/null
  arg_error_text "$message" | expect_stderr
  end_case
done <<'EOT'
No file found ... give at least one file ...|
No file found ... give at least one file ...|-d 2 -l
"-x" is not a valid argument|a.fa -x
Standard input "-" is given twice ...|- -
Standard input "-" is given twice ...|-d 2 - -o x.txt -
Too many files : "-" is the third one ...|a.fa b.fa -
"--Help" is not a valid argument|--Help
"-d2" is not a valid argument|-d2
"-X" found without argument|a.fa -X
"--Xdrop" found without argument|--Xdrop
"-C" found without argument|-C
"-G" found without argument|-G
"-L" found without argument|-L
"-o" found without filename|-o
"--seeds" found without motif|a.fa --seeds
 pattern "Auto"  doesn't have any "#" or "@" symbol|a.fa -p Auto
"-d" is not followed by an integer or by an integer outside the range|-d abc
"-d" is followed by an integer outside the range|-d 12abc
"-O" is followed by an integer outside the range|-O 0
"-O" is not followed by an integer or by an integer outside the range|-O 2147483648
"-T" is followed by an integer outside the range|-T -1
"--Xdrop" is followed by an integer outside the range|--Xdrop 101
"-a" is followed by an integer outside the range|-a 0
"-m" is followed by an integer outside the range|-m 100
"-i" is followed by an integer outside the range|-i 101
"-c" is followed by an integer outside the range|-c 3
"-P" is followed by an integer outside the range|-P 0
"-P" is followed by an integer outside the range|a.fa -P 257
"-P" is not followed by an integer or by an integer outside the range|-P x
"--threads" found without argument|a.fa --threads
"-r" is followed by an integer outside the range|-r 3
"-M" is followed by an integer outside the range|-M 5
"-s" is followed by integers outside the range|-s 29
"-s" is followed by an integer outside the range|-s 90
"-e" is followed by a double outside the range|-e 7
"-e" is followed by a double outside the range|-e nan
"-E" is not followed by a double|-E 1e400
"-E" is followed by a double outside the range|-E 0
"-t" is not followed by a double|-t 1e-400
"-w" is followed by a double outside the range|-w -1
"-G" is followed by integers  outside the range|-G 100001,1
"-G" is not followed by an <int>,<int>|-G 3
"-W" is not followed by an <int>,<int>|-W 1;2
"-W" is followed by integers  outside the range|-W -1,5
"-W" is followed by integers  outside the range|-W 1,99999999999999999999
"-L" is followed by integers outside the range|-L 0,0.1
"-L" is followed by integers outside the range|-L 0.3,2e9
"-L" is not followed by an <real>,<real>|-L 0.3
"-C" is not followed by a list of integers|-C x
"-C" is not followed by a list of integers|-C 1,,2
"-C" is not followed by a list of integers|-C 1,
"-C" is not followed by a list of integers|-C 5,99999999999
"-C" is not followed by a list of integers|-C -2147483648
 -"-C" has an incorrect number of arguments|-C 1,2,3,4,5
 -"--Costs" has an incorrect number of arguments|--Costs 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
 -"-C" has too many arguments|-C 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17
Too many files : "c.fa" is the third one ...|a.fa b.fa c.fa
Can't open file "missing.fa"|a.fa missing.fa
Can't open file "missing.fa"|-l missing.fa
Can't create file "nodir/out.txt"|-o nodir/out.txt a.fa
EOT

begin_case "a value set before the error shows on the usage screen"
kelp_run -X 30 -d 9
expect_status 1
{ printf '** ERROR:\n  "-d" is followed by an integer outside the range\n'; usage_text | sed 's/(default 25)$/(default 30)/'; } |
  expect_stderr
end_case

begin_case "an error before -v wins"
kelp_run -r 7 -v
expect_status 1
arg_error_text '"-r" is followed by an integer outside the range' | expect_stderr
end_case

# A file name that fills its 16384-byte buffer is refused, never cut; one
# byte shorter it fits, and fails only because no such file exists.
long=$(printf 'n%.0s' $(seq 16384))
begin_case "file name of 16384 characters"
kelp_run "$long"
expect_status 1
arg_error_text "File name too long : more than 16383 characters" | expect_stderr
end_case

begin_case "file name of 16383 characters"
kelp_run "${long:1}"
expect_status 1
arg_error_text "Can't open file \"${long:1}\"" | expect_stderr
end_case

finish
