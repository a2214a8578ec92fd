#!/usr/bin/env bash
# -p auto: below the bound on query letters x subject letters the run is
# the default run (same results, one more summary line); far above it the
# heavier seeds are taken and said, and a run of the default seeds is told
# once what -p auto would cut.
source "$(dirname "$0")/lib.bash" "$1"
cp "$DATA/summary_q.fa" q.fa
cp "$DATA/summary_s.fa" s.fa

# Standard error without the processor and real times, which vary.
stable_err() { grep -v -e 'cpu-time' -e 'real-time' -e 'threads at work' .lib/err; }

kelp_run -d 2 q.fa s.fa
cp .lib/out default.out
stable_err >default.err

# The letters counted: A, C, G, T (U as T) in either case, over every chunk.
count() { grep -v '^[>#:]' "$1" | tr -cd 'ACGTUacgtu' | wc -c; }
letters="$(count q.fa) x $(count s.fa)"

for opt in "-p auto" "--seeds auto" "-p ###-## -p auto" "--pattern auto"; do
  begin_case "$opt below the bound: the default run and the choice said"
  # shellcheck disable=SC2086
  kelp_run -d 2 $opt q.fa s.fa
  expect_status 0
  expect_stdout default.out
  stable_err >auto.err
  sed "/seed\\[1\\]: pattern/a\\
  seeds = auto: search space counted = $letters letters (A, C, G, T of every chunk that a seed can key)\\
  seeds = auto: search space 5.8e+04 letter pairs, at most 7e+13: the default seeds" default.err |
    cmp -s - auto.err || _lib_problems+=("standard error is not the default one plus the seeds line")
  end_case
done

begin_case "-p with patterns after -p auto replaces the choice"
kelp_run -d 2 -p auto -p "###-#@-##@##,###--#-#--#-###" q.fa s.fa
expect_status 0
expect_stdout default.out
stable_err | cmp -s - default.err || _lib_problems+=("standard error differs from the default run")
end_case

# 24 million letters, mostly a two-letter repeat (its words all excluded
# from the index, so it keys nothing but counts as search space), holding
# one 2 kb sequence twice: a self comparison of 5.8e14 letter pairs that
# reads and scans in about a second. The same with N instead: N is no
# search space.
python3 - <<'EOF'
import random
r = random.Random(3)
core = "".join(r.choice("ACGT") for _ in range(2000))
for name, unit in (("big.fa", "AC"), ("bign.fa", "N")):
    with open(name, "w") as f:
        f.write(">big\n" + core + "\n")
        line = unit * (1000 // len(unit)) + "\n"
        f.write(line * 24000)
        f.write(core + "\n")
# Two query chunks, the first large, against a large subject: one run is
# above the bound, the second chunk alone would be far below it.
with open("q2.fa", "w") as f:
    f.write(">large\n" + core + "\n" + ("AC" * 500 + "\n") * 12000)
    f.write(">small\n" + core + "\n" + "".join(r.choice("ACGT") for _ in range(2000)) + "\n")
with open("s2.fa", "w") as f:
    f.write(">s\n" + ("AC" * 500 + "\n") * 12000 + core + "\n")
EOF
# The copy found at its place (the two-letter repeat biases the composition,
# so the scores are the adjusted matrix's).
hit=$'^1\t2000\t24002001\t24004000\t2000\t2000\tf\t'
# The figure -p auto would reach depends on the set the measured costs pick.
advice='^\* Warning : "search space of 5\.8e\+14 letter pairs: -p auto would cut the chance seed hits from 4\.4e\+09 to [0-9.]*e\+0[0-9] per strand \([0-9]* times fewer\)" $'

begin_case "far above the bound, default seeds: the advice said once"
kelp_run -r 0 -d 3 big.fa
expect_status 0
[ "$(grep -c -E -e "$advice" .lib/err)" = 1 ] || _lib_problems+=("the advice is not said exactly once")
[ "$(grep -c 'Warning' .lib/err)" = 3 ] || _lib_problems+=("other warnings than the advice, -S 0 and the matrix")
tail -n 1 .lib/out | grep -q -e "$hit" || _lib_problems+=("the copy is not found")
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
tail -n 1 .lib/out | grep -q -e "$hit" || _lib_problems+=("the copy is not found")
grep -q 'seed\[0\]: pattern = "###-#@-##@##"' .lib/err && _lib_problems+=("the default seeds were kept")
# Which set, how many seeds of how many bits, why; its modelled sensitivity
# at each length, chance hits and processor time beside the default pair's.
line=$(grep -E -x '  seeds = auto: search space 5\.8e\+14 letter pairs, above 7e\+13: set [1-6], [0-9]+ seeds of (2[2-9]|3[0-2]) bits, the least modelled processor time of the sets as sensitive as the default seeds at 25% mutations and 8% indels' .lib/err) ||
  _lib_problems+=("no summary line for the heavy seeds")
model=$(grep -E -x '  seeds = auto: modelled sensitivity [01]\.[0-9]{3}, [01]\.[0-9]{3} at 300, 1000 columns \(default seeds [01]\.[0-9]{3}, [01]\.[0-9]{3}\), [0-9.]+e\+[0-9]+ chance hits per strand \(default seeds 4\.4e\+09\), [0-9.e+]+ s of processor time per strand \(default seeds [0-9.e+]+ s\)' .lib/err) ||
  _lib_problems+=("no model line for the heavy seeds")
count=$(sed -n 's/.*: set [0-9], \([0-9]*\) seeds of .*/\1/p' <<<"$line")
bits=$(sed -n 's/.* seeds of \([0-9]*\) bits.*/\1/p' <<<"$line")
[ "$(grep -c 'seed\[[0-9]*\]: pattern' .lib/err)" = "$count" ] || _lib_problems+=("not $count seeds taken")
grep 'seed\[[0-9]*\]: pattern' .lib/err | grep -v -q "weight = $bits bits" && _lib_problems+=("a seed not of $bits bits")
# As sensitive as the default pair at each length, within the model's 0.02;
# the chance hits those of the seeds taken.
python3 - "$model" "$count" "$bits" <<'EOF' || _lib_problems+=("the model line does not add up")
import re, sys
line, count, bits = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
n = [float(x) for x in re.findall(r"[0-9.]+(?:e\+[0-9]+)?", line.split("sensitivity", 1)[1])]
mine, lengths, default, chance = n[0:2], n[2:4], n[4:6], n[6]
assert lengths == [300, 1000]
assert all(m >= d - 0.02 - 1e-9 for m, d in zip(mine, default)), line
space = 24004000.0 * 24004000.0
assert "%.2g" % (space * count * 2.0 ** -bits) == "%.2g" % chance, line
EOF
end_case

begin_case "N is not search space: the same file with N instead is below the bound"
kelp_run -r 0 -d 3 -p auto bign.fa
expect_status 0
expect_stderr_has "  seeds = auto: search space counted = 4000 x 4000 letters"
expect_stderr_has ": the default seeds"
end_case

# The seeds depend on the whole first file, not on the chunks -S selects, so
# that range runs put one after the other (header once) are the one run.
begin_case "-p auto: range runs choose the seeds of the one run and add up to it"
kelp_run -d 3 -p auto -O 2147483647 q2.fa s2.fa
expect_status 0
cp .lib/out whole.out
grep -e 'seed\[' -e 'seeds = auto' .lib/err >whole.seeds
grep -q 'above 7e+13' whole.seeds || _lib_problems+=("the one run is not above the bound")
: >ranges.out
for r in 1-1 2-2; do
  kelp_run -d 3 -p auto -O 2147483647 -S $r q2.fa s2.fa
  grep -e 'seed\[' -e 'seeds = auto' .lib/err | cmp -s - whole.seeds ||
    _lib_problems+=("-S $r chose other seeds")
  if [ -s ranges.out ]; then grep -v '^#' .lib/out >>ranges.out; else cat .lib/out >>ranges.out; fi
done
cmp -s ranges.out whole.out || _lib_problems+=("the ranges do not add up to the one run")
end_case

finish
