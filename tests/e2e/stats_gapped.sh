#!/usr/bin/env bash
# -g: lambda and K estimated for gapped alignment on seeded random sequences
# of the run's composition, shown in the summary and used for the threshold,
# the E-values and the bit scores; the cases where no estimate can be made.
source "$(dirname "$0")/lib.bash" "$1"
source "$DATA/summary_lib.bash"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/search_plant.py" pair . || exit 1

gapped_line() { grep '^  gapped lambda = ' .lib/err; }
# lambda and K as the statistics block shows them.
shown() { stats_block | sed -n 's/^  lambda = //p;s/^  K      = //p' | tr '\n' ' '; }

begin_case "the parameters block says the values are gapped estimates"
kelp_run -g -d 3 -S 1 q.fa
expect_status 0
params_block | tail -n 1 |
  sed -E 's/[0-9]+(\.[0-9]+)?(e-?[0-9]+)?/N/g' >.lib/line
printf '  gapped lambda = N, K = N (island estimate: N islands of score >= N in N random pairs of N bp, Ns)\n' |
  expect_block cat .lib/line
read -r lambda K <<<"$(shown)"
gapped_line | grep -q "lambda = $lambda, K = $K " || _lib_problems+=("statistics block shows other values")
# Gaps can only raise scores: both values lie below the ungapped 0.177582 and
# 0.162138 of this composition and scoring.
awk -v l="$lambda" -v k="$K" 'BEGIN { exit !(l > 0.1 && l < 0.177582 && k > 0 && k < 0.162138) }' ||
  _lib_problems+=("lambda $lambda, K $K")
end_case

begin_case "the estimate is the same at every run, whatever the thread count"
kelp_run -g -d 3 -S 1 q.fa
first=$(gapped_line | sed 's/, [0-9.]*s)$//')
kelp_run -g -d 3 -S 1 q.fa
[ "$first" = "$(gapped_line | sed 's/, [0-9.]*s)$//')" ] || _lib_problems+=("other values")
[ -n "$first" ] || _lib_problems+=("no estimate")
for threads in 1 2 8; do
  kelp_run -g -P "$threads" -d 3 -S 1 q.fa
  [ "$first" = "$(gapped_line | sed 's/, [0-9.]*s)$//')" ] || _lib_problems+=("other values at -P $threads")
done
end_case

# Published gapped values of blastn for these scorings on an even
# composition: reward 1, penalty -2, gap costs 5 + 2 per letter (a first gap
# letter costs 7 here): lambda 1.33, K 0.621; reward 2, penalty -3, gap
# costs 4 + 4 per letter: lambda 0.63, K 0.42.
while read -r costs gaps want_lambda want_K; do
  begin_case "-C $costs -G $gaps: near lambda $want_lambda, K $want_K"
  kelp_run -g -C "$costs" -G "$gaps" -d 3 -S 1 q.fa
  expect_status 0
  read -r lambda K <<<"$(shown)"
  awk -v l="$lambda" -v k="$K" -v L="$want_lambda" -v W="$want_K" \
    'BEGIN { exit !(l > 0.98 * L && l < 1.02 * L && k > 0.85 * W && k < 1.15 * W) }' ||
    _lib_problems+=("lambda $lambda, K $K")
  end_case
done <<'TXT'
1,-2 -7,-2 1.33 0.621
2,-3 -8,-4 0.63 0.42
TXT

begin_case "bit scores and E-values follow the gapped values"
kelp_run -g -d 1 query.fa subject.fa
expect_status 0
read -r lambda K <<<"$(shown)"
m=$(grep -v '^>' query.fa | tr -d '\n' | wc -c)
n=$(grep -v '^>' subject.fa | tr -d '\n' | wc -c)
awk -v l="$lambda" -v k="$K" -v m="$m" -v n="$n" '
  /^\*\(/ { ev = $3 }
  /^\* score = / {
    s = $4; bits = $8; seen++
    want = (l * s - log(k)) / log(2); e = m * k * n * exp(-l * s)
    if (bits - want > 0.01 || want - bits > 0.01 || ev > 1.0001 * e || ev < 0.9999 * e) bad++
  }
  END { exit !(seen > 0 && bad == 0) }' .lib/out || _lib_problems+=("other bit scores or E-values")
end_case

begin_case "-L wins over -g, with a warning"
kelp_run -g -L 0.3,0.1 -d 3 -S 1 q.fa
expect_status 0
printf '* Warning : "lambda and K given with -L are used: -g is ignored" \n' | expect_stderr_starts
printf '* Statistical parameters\n  lambda = 0.3\n  K      = 0.1\n' |
  expect_block eval "stats_block | head -n 3"
gapped_line >/dev/null && _lib_problems+=("gapped line shown")
end_case

hint='\n" " Please fix it with the -L option, or change the scoring system with the -C parameter\n" " Example : -C 5,-4\n'
while IFS='|' read -r what options text; do
  begin_case "no estimate: $what"
  # shellcheck disable=SC2086
  kelp_run -g $options -d 3 -S 1 q.fa
  expect_status 1
  expect_stdout </dev/null
  printf '* Error : "Gapped lambda and K cannot be estimated\\n" " %s" \n' "$text" | expect_stderr_ends
  end_case
done <<TXT
expected pair score positive|-C 5,-1|The expected score of an aligned pair is not negative: most common reason is a strong AT/GC sequence bias ...${hint}
no positive pair score|-C 0,-4|No A/C/G/T pair present in the sequences has a positive score${hint}
free gaps|-G 0,0|Gaps are too cheap: random alignments grow with the sequence lengths\n" " Please fix it with the -L option, or change the gap costs with the -G parameter\n" " Example : -G -16,-4\n
TXT
finish
