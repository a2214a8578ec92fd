#!/usr/bin/env bash
# The -o file: created at once, emptied once the inputs are known, and never
# one of the inputs (writing the results over the sequences would destroy them).
source "$(dirname "$0")/lib.bash" "$1"
printf '>a\nACGTACGTACGTACGTACGTACGT\n' >in.fa
cp in.fa keep.fa

begin_case "-o naming the input, before it"
kelp_run -o in.fa in.fa
expect_status 1
arg_error_text 'output file "in.fa" is also an input file' | expect_stderr
cmp -s in.fa keep.fa || _lib_problems+=("in.fa was changed")
end_case

begin_case "-o naming the second input by another path"
cp keep.fa other.fa
kelp_run in.fa other.fa -o ./other.fa
expect_status 1
arg_error_text 'output file "./other.fa" is also an input file' | expect_stderr
cmp -s other.fa keep.fa || _lib_problems+=("other.fa was changed")
end_case

begin_case "an existing -o file is emptied before the results"
printf 'old line\nold line\n' >out.txt
kelp_run -d 3 -o out.txt in.fa
expect_status 0
printf '# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value\n' |
  cmp -s - out.txt || _lib_problems+=("out.txt does not hold the header alone")
end_case

begin_case "a first -o file stays created and empty"
printf 'old\n' >first.txt
kelp_run -o first.txt -o second.txt in.fa
expect_status 0
[ -f first.txt ] && [ ! -s first.txt ] || _lib_problems+=("first.txt is not empty")
end_case

finish
