#!/usr/bin/env bash
# -p auto: below the bound on query letters x subject letters the run is
# the default run (same results, one more summary line); far above it the
# heavier seeds are taken and said, and a run of the default seeds is told
# once what -p auto would cut.
source "$(dirname "$0")/lib.bash" "$1"
cp "$DATA/summary_q.fa" q.fa
cp "$DATA/summary_s.fa" s.fa

# Standard error without the processor and real times, which vary.
stable_err() { grep -v -e 'cpu-time' -e 'real-time' .lib/err; }

kelp_run -d 2 q.fa s.fa
cp .lib/out default.out
stable_err >default.err

for opt in "-p auto" "--seeds auto" "-p ###-## -p auto" "--pattern auto"; do
  begin_case "$opt below the bound: the default run and the choice said"
  # shellcheck disable=SC2086
  kelp_run -d 2 $opt q.fa s.fa
  expect_status 0
  expect_stdout default.out
  stable_err >auto.err
  sed '/seed\[1\]: pattern/a\
  seeds = auto: search space 5.8e+04 letter pairs, at most 7e+13: the default seeds' default.err |
    cmp -s - auto.err || _lib_problems+=("standard error is not the default one plus the seeds line")
  end_case
done

begin_case "-p with patterns after -p auto replaces the choice"
kelp_run -d 2 -p auto -p "###-#@-##@##,###--#-#--#-###" q.fa s.fa
expect_status 0
expect_stdout default.out
stable_err | cmp -s - default.err || _lib_problems+=("standard error differs from the default run")
end_case

# 24 million letters, mostly N, holding one 2 kb sequence twice: a self
# comparison of 5.8e14 letter pairs that reads and scans in about a second.
python3 - <<'EOF'
import random
r = random.Random(3)
core = "".join(r.choice("ACGT") for _ in range(2000))
with open("big.fa", "w") as f:
    f.write(">big\n" + core + "\n")
    line = "N" * 1000 + "\n"
    f.write(line * 24000)
    f.write(core + "\n")
EOF
hit=$'1\t2000\t24002001\t24004000\t2000\t2000\tf\t2561.48\t  0'
advice='* Warning : "search space of 5.8e+14 letter pairs: -p auto would cut the chance seed hits from 4.4e+09 to 5.5e+08 per strand (8 times fewer)" '

begin_case "far above the bound, default seeds: the advice said once"
kelp_run -r 0 -d 3 big.fa
expect_status 0
[ "$(grep -c -F -x -e "$advice" .lib/err)" = 1 ] || _lib_problems+=("the advice is not said exactly once")
[ "$(grep -c 'Warning' .lib/err)" = 2 ] || _lib_problems+=("other warnings than the advice and -S 0")
tail -n 1 .lib/out | grep -q -F -x -e "$hit" || _lib_problems+=("the copy is not found")
end_case

begin_case "far above the bound, own seeds: no advice"
kelp_run -r 0 -d 3 -p "###-#@-##@##" big.fa
expect_status 0
grep -q -F 'p auto' .lib/err && _lib_problems+=("advice given to a run of its own seeds")
end_case

begin_case "far above the bound, -p auto: heavier seeds, said in the summary"
kelp_run -r 0 -d 3 -p auto big.fa
expect_status 0
grep -q -F 'p auto' .lib/err && _lib_problems+=("advice given to a -p auto run")
tail -n 1 .lib/out | grep -q -F -x -e "$hit" || _lib_problems+=("the copy is not found")
grep -q -x '  seeds = auto: search space 5.8e+14 letter pairs, above 7e+13: [0-9] seeds of 2[2-8] bits for the sensitivity of the default seeds at 25% mutations and 8% indels, [0-9.e+]* chance hits per strand instead of 4.4e+09' .lib/err ||
  _lib_problems+=("no summary line for the heavy seeds")
grep -q 'seed\[0\]: pattern = "###-#@-##@##"' .lib/err && _lib_problems+=("the default seeds were kept")
grep 'seed\[[0-9]\]: pattern' .lib/err | grep -v -q 'weight = 2[2-8] bits' && _lib_problems+=("a seed lighter than 22 bits")
end_case

finish
