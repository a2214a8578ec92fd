#!/usr/bin/env bash
# Input-file errors of the reader: the message with the file name as given,
# line and column as the reader counts them (CR and LF each end a line), exit status 1,
# nothing on standard output.
source "$(dirname "$0")/lib.bash" "$1"
printf '>a\nACGTACGTACGTACGTACGTACGT\n' >good.fa

# A header character outside column 1. Columns count every byte since the
# last line end (blanks and skipped bytes included); CR and LF each end a line.
# file bytes | character | line | column | warnings (printf text) before it
while IFS='|' read -r bytes char line column warnings; do
  printf "$bytes" >bad.fa
  begin_case "header char '$char' on line $line, column $column"
  kelp_run good.fa bad.fa
  expect_status 1
  expect_stdout </dev/null
  { printf "$warnings"; printf "* Error : file \"bad.fa\" : invalid header char '%s' on line %s, column %s\n" "$char" "$line" "$column"; } |
    expect_stderr
  end_case
done <<'EOT'
>a\nACGT>\n|>|2|5|
>a\nAC GT\t>x\n|>|2|7|
 >a\nACGT\n|>|1|2|
>a\nACGT\nAC#\n|#|3|3|
>a\r\nAC:\r\n|:|3|3|
>a\rAC\r\rGT>|>|4|3|
>a >b\nA\n>c\nACG\n-1>\n|>|5|3|* Warning : file "bad.fa" : invalid character '-' ("0x2D") on line 5, column 1 (ignored and not reported anymore on this file)\n* Warning : file "bad.fa" : invalid character '1' ("0x31") on line 5, column 2 (ignored and not reported anymore on this file)\n
EOT

# No letter at all.
while IFS='|' read -r name bytes warnings; do
  printf "$bytes" >empty.fa
  begin_case "$name"
  kelp_run empty.fa
  expect_status 1
  expect_stdout </dev/null
  { printf "$warnings"; printf '* Error : empty file "empty.fa"\n'; } | expect_stderr
  end_case
done <<'EOT'
an empty file||
headers only|>a\n#b\n:c\n>d|
blank lines only|\n\r\n  \t\n|
digits after a header|>a\n123\n321\n|* Warning : file "empty.fa" : invalid character '1' ("0x31") on line 2, column 1 (ignored and not reported anymore on this file)\n* Warning : file "empty.fa" : invalid character '2' ("0x32") on line 2, column 2 (ignored and not reported anymore on this file)\n* Warning : file "empty.fa" : invalid character '3' ("0x33") on line 2, column 3 (ignored and not reported anymore on this file)\n
EOT

begin_case "the first file is read, and refused, before the second"
printf '>a\nAC>\n' >bad.fa
kelp_run bad.fa good.fa
expect_status 1
printf "* Error : file \"bad.fa\" : invalid header char '>' on line 2, column 3\n" | expect_stderr
end_case

# A directory opens as a stream on Linux; it must not read as an empty file
# and is refused with the system's reason.
mkdir folder.fa
begin_case "a directory as the input file"
kelp_run folder.fa
expect_status 1
expect_stdout </dev/null
arg_error_text "Can't open file \"folder.fa\"" ": Is a directory" | expect_stderr
end_case

finish
