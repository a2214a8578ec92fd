#!/usr/bin/env bash
# -q / --quiet: the results are unchanged; standard error loses the progress
# dots, the stage texts and the run summary, and keeps warnings and errors.
source "$(dirname "$0")/lib.bash" "$1"
q="$DATA/../../../examples/query.fa"
s="$DATA/../../../examples/subject.fa"

# options | standard error expected under -q (printf text)
while IFS='|' read -r opts warnings; do
  # shellcheck disable=SC2086
  kelp_run $opts "$q" "$s"
  cp .lib/out loud.out
  cp .lib/err loud.err
  for quiet in -q --quiet; do
    begin_case "$quiet $opts"
    # shellcheck disable=SC2086
    kelp_run $quiet $opts "$q" "$s"
    expect_status 0
    expect_stdout loud.out
    printf "$warnings" | expect_stderr
    end_case
  done
  begin_case "without -q, $opts shows dots and the summary"
  grep -q '^\.\.\.\.' loud.err || _lib_problems+=("no progress dots")
  grep -q '^     real-time spent = ' loud.err || _lib_problems+=("no run summary")
  end_case
done <<'EOT'
-d 2 -S 1|
-d 1 -r 0 -S 1|
-d 3 -S 0|* Warning : "the -S 0 parameter enumerates all the first file chunks, indexing one at a time : it can be slow !!" \n
-d 2 -S 1 -G 16,-4|* Warning : "gaps costs are converted into negative values" \n
EOT

begin_case "-q keeps input errors"
printf '>a\nAC>\n' >bad.fa
kelp_run -q bad.fa "$s"
expect_status 1
expect_stdout </dev/null
printf "* Error : file \"bad.fa\" : invalid header char '>' on line 2, column 3\n" | expect_stderr
end_case

begin_case "-q keeps argument errors"
kelp_run -q -d 99 "$s"
expect_status 1
arg_error_text '"-d" is followed by an integer outside the range' ' 0 to 9' | expect_stderr
end_case

finish
