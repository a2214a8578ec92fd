#!/usr/bin/env bash
# Argument errors: the message after "** ERROR:", then the usage screen,
# then the message once more as the last line with the accepted values or
# the system's reason; nothing on standard output, exit status 1.
source "$(dirname "$0")/lib.bash" "$1"
printf '>a\nACGTACGTACGTACGTACGT\n' >a.fa
cp a.fa b.fa
cp a.fa c.fa
mkdir adir

# message | arguments (split at spaces) | what the last line adds
while IFS='|' read -r message args detail; do
  begin_case "${args:-no argument}"
  # shellcheck disable=SC2086
  kelp_run $args
  expect_status 1
  expect_stdout </dev/null
  arg_error_text "$message" "$detail" | expect_stderr
  end_case
done <<'EOT'
No file found ... give at least one file ...|
No file found ... give at least one file ...|-d 2 -l
"-y" is not a valid argument|a.fa -y
"-x" found without argument|a.fa -x
"-x" is followed by an unknown preset "fast" (presets: genome, near, distant, draft)|a.fa -x fast
"--preset" is followed by an unknown preset "Genome" (presets: genome, near, distant, draft)|a.fa --preset Genome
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
"-B" found without argument|a.fa -B
"--best" is not followed by query, both or one|--best Query a.fa
"-d" is not followed by an integer or by an integer outside the range|-d abc| 0 to 12
"-d" is followed by an integer outside the range|-d 13abc| 0 to 12
"--net" is valid with -d 10 only|--net a.fa
"--net" is valid with -d 10 only|-d 10 --net -d 7 a.fa
"--net" is valid with -d 10 only|--net -d 9 a.fa b.fa
"-O" is followed by an integer outside the range|-O 0| 1 to 2147483647
"-O" is not followed by an integer or by an integer outside the range|-O 2147483648| 1 to 2147483647
"-T" is followed by an integer outside the range|-T -1| 0 to 2147483647
"--Xdrop" is followed by an integer outside the range|--Xdrop 101| 0 to 100
"-a" is followed by an integer outside the range|-a 0| 1 to 99
"-m" is followed by an integer outside the range|-m 100| 0 to 99
"-i" is followed by an integer outside the range|-i 101| 0 to 100
"-c" is followed by an integer outside the range|-c 3| 1 to 2
"-P" is followed by an integer outside the range|-P 0| 1 to 256
"-P" is followed by an integer outside the range|a.fa -P 257| 1 to 256
"-P" is not followed by an integer or by an integer outside the range|-P x| 1 to 256
"--threads" found without argument|a.fa --threads
"-r" is followed by an integer outside the range|-r 3| 0 to 2
"-M" is followed by an integer outside the range|-M 6| 0 to 5
"-s" is followed by integers outside the range|-s 29| 0 to 8, 10 to 18, ..., 80 to 88
"-s" is followed by an integer outside the range|-s 90| 0 to 8, 10 to 18, ..., 80 to 88
"-e" is followed by a double outside the range|-e 7| 0 to 6
"-e" is followed by a double outside the range|-e nan| 0 to 6
"-E" is not followed by a double|-E 1e400
"-E" is followed by a double outside the range|-E 0| 1e-100 to 1e+10
"-t" is not followed by a double|-t 1e-400
"-w" is followed by a double outside the range|-w -1| 0 to 1e+16
"-G" is followed by integers  outside the range|-G 100001,1| -100000 to 100000 each
"-G" is not followed by an <int>,<int>|-G 3
"-W" is not followed by an <int>,<int>|-W 1;2
"-W" is followed by integers  outside the range|-W -1,5| 0 to 2147483647 each
"-W" is followed by integers  outside the range|-W 1,99999999999999999999| 0 to 2147483647 each
"-L" is followed by integers outside the range|-L 0,0.1| 1e-09 to 1e+09 each
"-L" is followed by integers outside the range|-L 0.3,2e9| 1e-09 to 1e+09 each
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
Can't open file "missing.fa"|a.fa missing.fa|: No such file or directory
Can't open file "missing.fa"|-l missing.fa|: No such file or directory
Can't open file "adir"|a.fa adir|: Is a directory
Can't create file "nodir/out.txt"|-o nodir/out.txt a.fa|: No such file or directory
EOT

begin_case "a value set before the error shows on the usage screen"
kelp_run -X 30 -d 13
expect_status 1
{
  printf '** ERROR:\n  "-d" is followed by an integer outside the range\n'
  usage_text | sed 's/(default 25)$/(default 30)/'
  printf '** ERROR: "-d" is followed by an integer outside the range 0 to 12\n'
} | expect_stderr
end_case

begin_case "an error before -v wins"
kelp_run -r 7 -v
expect_status 1
arg_error_text '"-r" is followed by an integer outside the range' ' 0 to 2' | expect_stderr
end_case

# A file name that fills its 16384-byte buffer is refused, never cut; one
# byte shorter it fits, and fails only because the system refuses the name.
long=$(printf 'n%.0s' $(seq 16384))
begin_case "file name of 16384 characters"
kelp_run "$long"
expect_status 1
arg_error_text "File name too long : more than 16383 characters" | expect_stderr
end_case

begin_case "file name of 16383 characters"
kelp_run "${long:1}"
expect_status 1
arg_error_text "Can't open file \"${long:1}\"" ": File name too long" | expect_stderr
end_case

finish
