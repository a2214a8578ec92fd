#!/usr/bin/env bash
# The statistics block of the run summary: lambda and K, the chaining
# tolerances rho and delta of the seed sensitivity model, and the layout of
# the per-strand counter and time lines.
source "$(dirname "$0")/lib.bash" "$1"
source "$DATA/summary_lib.bash"

tolerances() { stats_block | sed -n '/^  rho /p;/^  delta /p'; }

# Mutation, indel and tolerance rates with the weight k of the first seed
# (half its bits): rho is 1 + the (1 - alpha) quantile of the wait for k
# matches in a row, delta the smallest shift that covers the indel walk
# over rho steps with probability 1 - alpha. Mutation 0: k + 1 = 10.
while read -r rho delta options; do
  begin_case "rho $rho and delta $delta with ${options:-the defaults}"
  # shellcheck disable=SC2086
  kelp_run -d 3 -S 1 $options q.fa
  expect_status 0
  printf '  rho    = %s\n  delta  = %s\n' "$rho" "$delta" | expect_block tolerances
  end_case
done <<'TXT'
135 6
36 3 -m 10
204 10 -a 1
225 9 -m 30 -i 10
256 9 -p ###########
10 2 -m 0
135 0 -i 0
TXT

# The quantile lies near 1e18 positions here: the tolerance is bounded.
begin_case "rho is bounded at very high mutation rates"
kelp_run -d 3 -S 1 -m 99 q.fa
expect_status 0
printf '* Warning : "the mutation rate is too high for the seed weight : rho is limited to 16384" \n' |
  expect_stderr_starts
printf '  rho    = 16384\n' | expect_block eval "tolerances | head -n 1"
end_case

# Even composition with the default scores; the values come from an
# independent computation (Newton's method for lambda, the 19-term
# Karlin-Altschul series for K): 0.1775816..., 0.1621380...
begin_case "lambda and K of the default scores on an even composition"
kelp_run -d 3 -S 1 q.fa
expect_status 0
printf '* Statistical parameters\n  lambda = 0.177582\n  K      = 0.162138\n' |
  expect_block eval "stats_block | head -n 3"
end_case

begin_case "lambda and K given with -L are shown unchanged"
kelp_run -d 3 -S 1 -L 0.3,0.1 q.fa s.fa
expect_status 0
printf '* Statistical parameters\n  lambda = 0.3\n  K      = 0.1\n' |
  expect_block eval "stats_block | head -n 3"
end_case

# The first pair block as masked: f, r and total per counter line; with
# hit criterion 1 two single-hit lines more and the scan time line renamed.
pair_block() {
  local scan=chain.
  echo '  ----'
  echo '  # keys removed     =   f:N   r:N   total:N '
  echo '  -'
  echo '  # single hit       =   f:N   r:N   total:N '
  if [ "$1" = 1 ]; then
    scan=ch./h.
    echo '  # single hit tests =   f:N   r:N   total:N '
    echo '  # single hit ext.s =   f:N   r:N   total:N '
  fi
  echo '  # chains built     =   f:N   r:N   total:N '
  echo '  # align. tested    =   f:N   r:N   total:N '
  echo '  # align. detected  =   f:N   r:N   total:N '
  echo '  -'
  echo '  # grouping tests   =   f:N   r:N   total:N '
  echo '  # align. linked    =   f:N   r:N   total:N '
  echo '  # align. postpros  =   f:N   r:N   total:N '
  echo '  ----'
  echo "  pre-proc. cpu-time =   f:T   r:T   total:T [P%]"
  echo "  $scan(+) cpu-time =   f:T   r:T   total:T [P%]"
  echo "  align.(-) cpu-time =   f:T   r:T   total:T [P%]"
  echo "  post-pro. cpu-time =   f:T   r:T   total:T [P%]"
}
# The block of the strand pair that never runs: every value 0.
zero_block() {
  pair_block "$1" | sed -e 's/f:N/f:        0/; s/r:N/r:        0/; s/total:N/total:        0/' \
    -e 's/f:T/f:    0.00s/; s/r:T/r:    0.00s/; s/total:T/total:    0.00s/; s/\[P%\]/[0%]/'
}
heading() { stats_block | sed -n '1,5p' | sed -E 's/= .*/= V/'; }
pairs() { stats_block "$@" | sed 1,5d; }

begin_case "every chunk selected: a second pair block, all zero"
kelp_run -d 3 q.fa
expect_status 0
{ pair_block 2; zero_block 2; echo '     real-time spent = Ns'; } | expect_block pairs counts
printf '* Statistical parameters\n  lambda = V\n  K      = V\n  rho    = V\n  delta  = V\n' |
  expect_block heading
end_case

begin_case "one chunk selected: one pair block"
kelp_run -d 3 -S 2 q.fa s.fa
expect_status 0
{ pair_block 2; echo '     real-time spent = Ns'; } | expect_block pairs counts
end_case

begin_case "hit criterion 1: single-hit lines and the ch./h. label"
kelp_run -d 3 -c 1 q.fa s.fa
expect_status 0
{ pair_block 1; zero_block 1; echo '     real-time spent = Ns'; } | expect_block pairs counts
end_case

begin_case "forward strand only: every r: value is 0"
kelp_run -d 3 -r 0 -S 1 q.fa s.fa
expect_status 0
{
  pair_block 2 | sed -e 's/r:N/r:        0/' -e 's/r:T/r:    0.00s/'
  echo '     real-time spent = Ns'
} | expect_block pairs counts fwd
end_case

finish
