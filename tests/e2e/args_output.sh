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

# Only the last -o is the output: an earlier one is never written, emptied
# or created, whether the run succeeds or an argument refuses it.
kelp_run -d 3 -q in.fa
cp .lib/out results.txt
printf 'a: earlier content\n' >a.keep
printf 'b: earlier content\n' >b.keep
no_temporaries() {
  local left
  left=$(ls -A | grep -F .kelp-)
  [ -z "$left" ] || _lib_problems+=("temporary files left: $left")
}

begin_case "-o a -o b, both with content: a keeps its bytes, b gets the results"
cp a.keep a.txt
cp b.keep b.txt
kelp_run -d 3 -q -o a.txt -o b.txt in.fa
expect_status 0
expect_stdout </dev/null
cmp -s a.txt a.keep || _lib_problems+=("a.txt lost its bytes")
cmp -s b.txt results.txt || _lib_problems+=("b.txt does not hold the results")
no_temporaries
end_case

begin_case "an earlier -o naming a new file does not create it"
rm -f fresh.txt
kelp_run -d 3 -q -o fresh.txt --output b.txt in.fa
expect_status 0
[ -e fresh.txt ] && _lib_problems+=("fresh.txt was created")
cmp -s b.txt results.txt || _lib_problems+=("b.txt does not hold the results")
end_case

begin_case "an argument error after two -o touches neither file"
cp a.keep a.txt
rm -f fresh.txt
kelp_run -d 3 -o a.txt -o fresh.txt -X 500 in.fa
expect_status 1
arg_error_text '"-X" is followed by an integer outside the range' ' 0 to 100' | expect_stderr
cmp -s a.txt a.keep || _lib_problems+=("a.txt lost its bytes")
[ -e fresh.txt ] && _lib_problems+=("fresh.txt was created")
no_temporaries
end_case

# The check of an -o file is made where the option stands, as the file is
# opened: a later argument error is not reached.
mkdir locked
chmod 555 locked
touch locked/probe 2>/dev/null && root_writes=1 || root_writes=0
rm -f locked/probe
# later -o | the system's reason
while IFS='|' read -r bad why; do
  begin_case "a later -o $bad is refused where it stands"
  if [ "$bad" = locked/out.txt ] && [ "$root_writes" = 1 ]; then
    echo "skip: $bad (this user writes into read-only folders)"
    continue
  fi
  cp a.keep a.txt
  kelp_run -d 3 -o a.txt -o "$bad" -X 500 in.fa
  expect_status 1
  arg_error_text "Can't create file \"$bad\"" "$why" | expect_stderr
  cmp -s a.txt a.keep || _lib_problems+=("a.txt lost its bytes")
  [ -z "$(ls -A locked)" ] || _lib_problems+=("locked/ holds: $(ls -A locked)")
  [ -e nodir ] && _lib_problems+=("nodir was created")
  no_temporaries
  end_case
done <<'CASES'
locked/out.txt|: Permission denied
nodir/out.txt|: No such file or directory
a.txt/out.txt|: Not a directory
CASES
chmod 755 locked

finish
