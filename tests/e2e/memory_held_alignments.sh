#!/usr/bin/env bash
# -B query holds every alignment of a chunk until its last slice of the
# subject index: when they pass what the memory plan left, the run stops
# with the budget error (exit 1, -o left as it was), not the kernel's kill;
# within the budget the sliced run gives the bytes of one index.
source "$(dirname "$0")/lib.bash" "$1"
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }
# Some 480,000 alignments: slow under the sanitizers, and their memory
# figures are not the plan's.
grep -q -a -e __asan_init -e __tsan_init "$KELP" && { echo "sanitized build: skipped"; exit 77; }

# Two query chunks of 40 copies of a 300-letter repeat, two subject chunks
# of 3000 copies each (5 % substitutions per copy).
python3 - <<'PY'
import random
r = random.Random(7)
def rnd(n): return ''.join(r.choice('ACGT') for _ in range(n))
def copy(u): return ''.join(r.choice('ACGT'.replace(c, '')) if r.random() < 0.05 else c for c in u)
unit = rnd(300)
with open('q.fa', 'w') as f:
    for q in range(2):
        f.write('>q%d\n%s\n' % (q, ''.join(rnd(200) + copy(unit) for _ in range(40)) + rnd(200)))
with open('s.fa', 'w') as f:
    for c in range(2):
        f.write('>s%d\n%s\n' % (c, ''.join(rnd(50) + copy(unit) for _ in range(3000))))
PY
opts=(-P 1 -w 0 -B query -O 2147483647 -d 2)
printf 'earlier results\n' >keep.txt

begin_case "held alignments past the budget: the budget error, -o untouched"
cp keep.txt out.txt
KELP_SUBJECT_SLICE=1 kelp_run "${opts[@]}" --memory 104M -o out.txt q.fa s.fa
expect_status 1
expect_stderr_has "* Error : this run needs at least "
expect_stderr_has " MiB for the alignments, "
cmp -s keep.txt out.txt || _lib_problems+=("the -o file was changed")
end_case

begin_case "within the budget: two slices give the bytes of one index"
kelp_run -q "${opts[@]}" --memory 1G q.fa s.fa
expect_status 0
cp .lib/out whole.out
[ "$(wc -l <whole.out)" -gt 1 ] || _lib_problems+=("no alignment kept")
KELP_SUBJECT_SLICE=1 kelp_run "${opts[@]}" --memory 1G q.fa s.fa
expect_status 0
expect_stdout whole.out
expect_stderr_has "(the largest of 2 slices)"
end_case
finish
