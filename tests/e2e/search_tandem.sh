#!/usr/bin/env bash
# -R keeps tandem repeats from starting seeds, as -l does for lower case,
# and leaves the alignments through them as they are; -x applies its
# option set where it stands, and -M 5 gives the scoring of -x distant. In
# the query of the fixture: 2000-2600 a shared stretch, 4600-5200 a shared
# stretch in lower case, 7200-7500 a shared repeat of period 7, 9500-10500
# a shared stretch with a repeat of period 11 in its middle third.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/tandem_plant.py" . || exit 1

# Whether an alignment of at least 250 letters lies in query[from, to).
found() {
  awk -v a="$2" -v b="$3" 'NR > 1 && $1 >= a - 30 && $2 <= b + 30 && $2 - $1 >= 250 { n++ }
                           END { exit n ? 0 : 1 }' "$1"
}

# options | shared | lower case | period 7 (1: found, 0: not)
while IFS='|' read -r opts shared lower tandem; do
  begin_case "regions found with '${opts}'"
  # shellcheck disable=SC2086
  kelp_run -q -d 3 $opts query.fa subject.fa
  expect_status 0
  cp .lib/out "out.$(echo "$opts" | tr -d ' -')"
  for r in "shared 2000 2600 $shared" "lower 4600 5200 $lower" "tandem 7200 7500 $tandem"; do
    set -- $r
    if found .lib/out "$2" "$3"; then got=1; else got=0; fi
    [ "$got" = "$4" ] || _lib_problems+=("$1: found $got, expected $4")
  done
  # The repeat of period 11 starts no seed with -R, yet the alignment seeded
  # in the stretches around it runs through it from end to end.
  awk 'NR > 1 && $1 <= 9501 && $2 >= 10500' .lib/out | grep -q . ||
    _lib_problems+=("no alignment through 9500-10500")
  end_case
done <<'EOT'
|1|1|1
-R|1|1|0
-l|1|0|1
-R -l|1|0|0
EOT

begin_case "summary line of each file, only with -R"
kelp_run -d 3 -R query.fa subject.fa
grep -E '^  repeat-masked letters \((first|second) file\) = [0-9]+ of (12500|10000) \([0-9]+\.[0-9] %\)$' \
  .lib/err >lines
[ "$(wc -l <lines)" -eq 2 ] || _lib_problems+=("two file lines expected: $(cat lines)")
awk '{ if ($6 < 450 || $6 > 700) exit 1 }' lines || _lib_problems+=("masked counts: $(cat lines)")
kelp_run -d 3 -R query.fa
expect_stderr_has '  repeat-masked letters = '
kelp_run -d 3 query.fa subject.fa
grep -q 'repeat-masked' .lib/err && _lib_problems+=("line without -R")
end_case

# Standard error without what varies from run to run: times, threads at work.
stable_err() {
  grep -v -e 'cpu-time' -e 'real-time' -e 'threads at work' .lib/err | sed 's/ bp, [0-9.]*s)$/ bp)/'
}

# preset | its options
while IFS='|' read -r name opts; do
  begin_case "-x $name is $opts, wherever it stands"
  # shellcheck disable=SC2086
  kelp_run -d 3 $opts query.fa subject.fa
  cp .lib/out opts.out
  stable_err >opts.err
  for args in "-x $name query.fa subject.fa" "query.fa --preset $name subject.fa"; do
    # shellcheck disable=SC2086
    kelp_run -d 3 $args
    expect_stdout opts.out
    stable_err | cmp -s - opts.err ||
      _lib_problems+=("the summary of $args differs")
  done
  end_case
done <<'EOT'
genome|-g -R -l -p auto -O 2147483647
near|-g -R -l -p auto -O 2147483647 -m 20 -i 4
distant|-g -R -M 5 -X 50 -m 36 -i 8 -p ##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##
draft|-g -R -p auto -O 2147483647 -m 20 -i 4 -B query
EOT

# A preset that holds every alignment keeps those -O 3 would cut.
begin_case "-x genome, near and draft raise -O to its largest; a later -O overrides"
kelp_run -d 3 -O 3 query.fa subject.fa
expect_stderr_has "  -O limit reached = yes"
for name in genome near draft; do
  kelp_run -d 3 -O 3 -x $name query.fa subject.fa
  expect_stderr_has "  -O limit reached = no"
  kelp_run -d 3 -x $name -O 3 query.fa subject.fa
  expect_stderr_has "  -O limit reached = yes"
done
end_case

begin_case "-M 5 is [5,-6,-2] with -6 for the other letters, gaps (-20,-2)"
kelp_run -d 3 -M 5 query.fa subject.fa
expect_stderr_has " original substitution costs (match,mismatch,transition,other) = 5,-6,-2,-6
	 5,-6,-2,-6
	-6, 5,-6,-2
	-2,-6, 5,-6
	-6,-2,-6, 5
  gap costs (open,extend) = -20,-2"
# A later -G or -C overrides the set, a later -M restores it.
kelp_run -d 3 -M 5 -G -16,-4 -M 3 -M 5 query.fa subject.fa
expect_stderr_has "  gap costs (open,extend) = -20,-2"
kelp_run -d 3 -M 5 -G -30,-3 query.fa subject.fa
expect_stderr_has " original substitution costs (match,mismatch,transition,other) = 5,-6,-2,-6"
expect_stderr_has "  gap costs (open,extend) = -30,-3"
end_case

# options | x-drop | mutation rate | indel rate | costs | gap costs | seeds
# (count, then the first and the last pattern)
while IFS='|' read -r opts xdrop rate indels costs gaps seeds first last; do
  begin_case "override order of '$opts'"
  # shellcheck disable=SC2086
  kelp_run -d 3 $opts query.fa subject.fa
  expect_stderr_has " original substitution costs (match,mismatch,transition,other) = $costs"
  expect_stderr_has "  gap costs (open,extend) = $gaps
  x-drop cost = $xdrop
  mutation rate = $rate%
  indels rate = $indels%"
  expect_stderr_has "  repeat-masked letters (first file) = "
  expect_stderr_has "  seed[0]: pattern = \"$first\""
  expect_stderr_has "  seed[$((seeds - 1))]: pattern = \"$last\""
  ! grep -qF -- "  seed[$seeds]: pattern" .lib/err || _lib_problems+=("more than $seeds seeds")
  end_case
done <<'EOT'
-x distant|50|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
-x distant -X 30|30|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
-X 30 -m 20 -i 4 -x distant|50|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
-x near -x distant|50|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
-x distant -x genome|50|36|8|5,-6,-2,-6|-20,-2|2|###-#@-##@##|###--#-#--#-###
-x distant -M 3|50|36|8|5,-4,-3,-4|-16,-4|4|###@####-##-#|#@-##-##--###-##
-x distant -G -16,-4 -i 5|50|36|5|5,-6,-2,-6|-16,-4|4|###@####-##-#|#@-##-##--###-##
-C 1,-1 -x distant|50|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
-x distant -p ###-#@-##@##,###--#-#--#-###|50|36|8|5,-6,-2,-6|-20,-2|2|###-#@-##@##|###--#-#--#-###
-p ##-#-## -x distant|50|36|8|5,-6,-2,-6|-20,-2|4|###@####-##-#|#@-##-##--###-##
EOT
finish
