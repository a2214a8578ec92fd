#!/usr/bin/env bash
# A cgroup's memory limit as the budget: the plan reads it, a limit below
# the smallest plan ends with the budget error instead of the kernel's
# kill, and a tight limit gives something up with the same results. Needs
# root and a memory cgroup this process may make a child of.
source "$(dirname "$0")/lib.bash" "$1"
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }
# A sanitizer's shadow memory is not in the plan: plain builds only.
if grep -q -a -e __asan_init -e __tsan_init "$KELP"; then echo "sanitizer build: skipped"; exit 77; fi

# The directory of a new child of this process's memory cgroup (v1, or v2
# with the memory controller given to children), or nothing.
cgroup_dir=""
v1=$(sed -n 's/^[0-9]*:\([^:]*,\)\{0,1\}memory\(,[^:]*\)\{0,1\}:\(.*\)$/\3/p' /proc/self/cgroup)
v2=$(sed -n 's/^0:://p' /proc/self/cgroup)
if [ -n "$v1" ] && [ -w "/sys/fs/cgroup/memory${v1%/}" ]; then
  cgroup_dir="/sys/fs/cgroup/memory${v1%/}/kelp-test-$$"
  limit_file=memory.limit_in_bytes
elif [ -n "$v2" ] && grep -qw memory "/sys/fs/cgroup${v2%/}/cgroup.subtree_control" 2>/dev/null &&
  [ -w "/sys/fs/cgroup${v2%/}" ]; then
  cgroup_dir="/sys/fs/cgroup${v2%/}/kelp-test-$$"
  limit_file=memory.max
fi
if [ -z "$cgroup_dir" ] || ! mkdir "$cgroup_dir" 2>/dev/null; then
  echo "no memory cgroup to make a child of: skipped"
  exit 77
fi
trap 'rmdir "$cgroup_dir" 2>/dev/null' EXIT

python3 - <<'PY'
import random
r = random.Random(11)
s = ''.join(r.choice('ACGT') for _ in range(60000))
open('q.fa', 'w').write('>q1\n' + s[:30000] + '\n>q2\n' + s[31000:52000] + '\n')
t = list(s)
for i in range(0, 60000, 29):
    t[i] = 'ACGT'[('ACGT'.index(t[i]) + 2) % 4]
open('s.fa', 'w').write('>s1\n' + ''.join(t) + '\n')
PY
printf 'earlier results\n' >keep.txt
cp keep.txt out.txt

# Runs kelp with ARGS inside the child cgroup limited to LIMIT bytes.
in_cgroup() {
  local limit=$1
  shift
  echo "$limit" >"$cgroup_dir/$limit_file"
  (
    echo "$BASHPID" >"$cgroup_dir/cgroup.procs"
    exec timeout 120 "$KELP" "$@" </dev/null >.lib/out 2>.lib/err
  )
  _lib_status=$?
}

expect_json() {
  python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
assert eval(sys.argv[2]), sys.argv[2]
' .lib/out "$1" 2>/dev/null || _lib_problems+=("JSON: $1: $(head -c 300 .lib/out)")
}

kelp_run -d 2 -P 8 -q q.fa s.fa
cp .lib/out full.txt
kelp_run --plan -P 8 --memory 64G q.fa s.fa
peak=$(python3 -c 'import json; print(json.load(open(".lib/out"))["peak_mib"])')

begin_case "the cgroup's limit is the default budget: three quarters of it"
in_cgroup $((400 * 1048576)) --plan -P 8 q.fa s.fa
expect_status 0
expect_json 'p["budget_source"] == "cgroup memory limit" and p["budget_mib"] == 300'
end_case

begin_case "a limit below the smallest plan: the budget error, exit 1, -o left as it was"
in_cgroup $((16 * 1048576)) -d 2 -P 8 -o out.txt q.fa s.fa
expect_status 1
grep -q '^\* Error : this run needs at least [0-9]* MiB (the budget is 12 MiB): ' .lib/err ||
  _lib_problems+=("no budget error: $(head -c 200 .lib/err)")
cmp -s out.txt keep.txt || _lib_problems+=("the -o file was changed")
end_case

# The limit puts the budget two MiB under what -P 8 would take.
begin_case "a limit under the plan's peak: something given up, the same results"
in_cgroup $(((peak - 2) * 4 * 1048576 / 3)) -d 2 -P 8 q.fa s.fa
expect_status 0
expect_stdout full.txt
[ "$(grep -c '^\* Warning : "memory budget of [0-9]* MiB: ' .lib/err)" = 1 ] ||
  _lib_problems+=("not one warning of what was given up: $(grep -m1 Warning .lib/err)")
end_case

finish
