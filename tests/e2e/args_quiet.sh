#!/usr/bin/env bash
# -q / --quiet: the results are unchanged; standard error loses the progress
# dots, the stage texts and the run summary, and keeps warnings and errors,
# each warning text once with a count of its copies at the end.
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

# Under -q a warning already written is only counted, and one line per
# repeated text closes the run. Eight query chunks, each holding copies of
# three subject pieces of different score classes, with -O 1: every chunk
# and strand raises the threshold again, to three different values.
python3 - <<'PY'
import random
r = random.Random(22)
def rnd(n): return ''.join(r.choice('ACGT') for _ in range(n))
comp = {'A': 'T', 'C': 'G', 'G': 'C', 'T': 'A'}
subject = rnd(6000)
with open('rep_s.fa', 'w') as f:
    f.write('>s\n' + subject + '\n')
with open('rep_q.fa', 'w') as f:
    for k in range(8):
        parts = []
        for n in (60, 120, 240):
            a = r.randrange(0, len(subject) - n)
            piece = subject[a:a + n]
            if (k + n) % 3 == 0:
                piece = ''.join(comp[c] for c in reversed(piece))
            parts.append(rnd(150) + piece)
        f.write('>c%d\n%s\n' % (k, ''.join(parts) + rnd(150)))
PY
kelp_run -d 2 -O 1 -P 1 rep_q.fa rep_s.fa
cp .lib/out rep.out
# The -O blocks of the full run, in order; under -q the first copy of each,
# then the counts in the order of first copies.
awk '/limit reached =>/ { w = $0; next } w != "" { print w "|" $0; w = "" }' .lib/err >blocks
{
  printf '* Warning : "the -S 0 parameter enumerates all the first file chunks, indexing one at a time : it can be slow !!" \n'
  awk -F'|' '!seen[$0]++ { printf "\n%s\n%s\n", $1, $2 }' blocks
  awk -F'|' '!n[$0]++ { order[++k] = $0 } END {
    for (i = 1; i <= k; ++i) if (n[order[i]] > 1) {
      split(order[i], p, "|"); sub(/ $/, "", p[1])
      printf "%s (%s) occurred %d times, written once \n", p[1], p[2], n[order[i]]
    } }' blocks
} >rep.err
begin_case "the fixture raises the threshold to several values, most of them repeatedly"
[ "$(sort -u blocks | wc -l)" -ge 3 ] && [ "$(wc -l <blocks)" -ge 10 ] ||
  _lib_problems+=("$(wc -l <blocks) -O warnings, $(sort -u blocks | wc -l) distinct")
end_case
for threads in 1 3 8; do
  begin_case "-q -P $threads: each -O warning once, in chunk order, then the counts"
  kelp_run -q -d 2 -O 1 -P $threads rep_q.fa rep_s.fa
  expect_status 0
  expect_stdout rep.out
  expect_stderr rep.err
  end_case
done

begin_case "a warning written before -q is not written again after it"
kelp_run -d 2 -S 1 -C 5,4 -q -C 5,4 -G 16,-4 "$q" "$s"
expect_status 0
m='* Warning : "mismatch costs (transition/transversion/other) are converted into negative values" '
{
  printf '%s\n%s\n' "$m" '* Warning : "gaps costs are converted into negative values" '
  printf '%s occurred 2 times, written once \n' "${m% }"
} | expect_stderr
end_case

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
arg_error_text '"-d" is followed by an integer outside the range' ' 0 to 12' | expect_stderr
end_case

finish
