#!/usr/bin/env bash
# The memory budget and plan: --plan's JSON, what a tight budget gives up
# (the same results), the budget error with its exit status and an -o file
# left as it was, and a ulimit -v below the smallest plan.
source "$(dirname "$0")/lib.bash" "$1"
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }

# Two query chunks of 8000 and 6000 letters and one too short to index,
# against a copy of 20000 letters with a substitution every 37.
python3 - <<'PY'
import random
r = random.Random(7)
s = ''.join(r.choice('ACGT') for _ in range(20000))
open('q.fa', 'w').write('>q1\n' + s[:8000] + '\n>q2\n' + s[9000:15000] + '\n>tiny\nACGT\n')
t = list(s)
for i in range(0, 20000, 37):
    t[i] = 'ACGT'[('ACGT'.index(t[i]) + 1) % 4]
open('s.fa', 'w').write('>s1\n' + ''.join(t) + '\n')
PY
printf 'earlier results\n' >keep.txt
cp keep.txt out.txt

# Checks the JSON of the last run with the Python expression given, on `p`.
expect_json() {
  if ! python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
assert eval(sys.argv[2]), sys.argv[2]
' .lib/out "$1" 2>.lib/json_err; then
    _lib_problems+=("JSON: $1: $(tail -n 1 .lib/json_err)")
  fi
}

begin_case "--plan: one JSON object, -P and --memory as given, a path per chunk"
kelp_run --plan -P 3 --memory 1.5G -d 2 -o out.txt q.fa s.fa
expect_status 0
printf '' | expect_stderr
expect_json 'p["threads"] == 3 and p["budget_mib"] == 1536 and p["budget_source"] == "--memory"'
expect_json 'p["fits"] is True and p["given_up"] == [] and p["address_space_counted"] is False'
expect_json '0 < p["smallest_mib"] <= p["peak_mib"] <= p["address_space_mib"] <= 1536'
expect_json 'p["letters"] == [14004, 20000] and p["strands_at_once"] == 2'
expect_json '[(c["letters"], c["path"]) for c in p["chunks"]] == [(8000, "scan"), (6000, "scan"), (4, "skipped")]'
expect_json 'sum(p["parts_mib"].values()) <= p["peak_mib"] and p["diagonal_store"] == "compact"'
cmp -s out.txt keep.txt || _lib_problems+=("--plan changed the -o file")
end_case

# A budget a little below what the plan wants at -P 8 gives something up,
# says so once, and the results are those of the run without it.
kelp_run --plan -P 8 --memory 64G q.fa s.fa
peak=$(python3 -c 'import json; print(json.load(open(".lib/out"))["peak_mib"])')
kelp_run -d 2 -P 8 -q q.fa s.fa
cp .lib/out full.txt

begin_case "a tight budget: given up, said once, the same results"
kelp_run --plan -P 8 --memory $((peak - 1))M q.fa s.fa
expect_json 'p["fits"] and len(p["given_up"]) >= 1 and p["peak_mib"] <= '"$((peak - 1))"
kelp_run -d 2 -P 8 -q --memory $((peak - 1))M q.fa s.fa
expect_status 0
expect_stdout full.txt
[ "$(grep -c '^\* Warning : "memory budget of '"$((peak - 1))"' MiB: ' .lib/err)" = 1 ] ||
  _lib_problems+=("not one warning of what was given up")
end_case

begin_case "below the smallest plan: the error, exit 1, -o left as it was"
kelp_run -d 2 --memory 4M -o out.txt q.fa s.fa
expect_status 1
grep -q '^\* Error : this run needs at least [0-9]* MiB (the budget is 4 MiB): ' .lib/err ||
  _lib_problems+=("no budget error: $(tail -n 1 .lib/err)")
cmp -s out.txt keep.txt || _lib_problems+=("the -o file was changed")
[ -z "$(ls -A | grep -F .kelp-)" ] || _lib_problems+=("temporary files left")
[ -s .lib/out ] && _lib_problems+=("results written")
end_case

begin_case "--plan below the smallest plan: written, fits false, exit 0"
kelp_run --plan --memory 4M q.fa s.fa
expect_status 0
expect_json 'p["fits"] is False and p["smallest_mib"] > 4'
end_case

# A sanitizer maps terabytes of shadow memory: it cannot start under a
# ulimit -v, so only the plain build runs these two cases.
if grep -q -a -e __asan_init -e __tsan_init "$KELP"; then
  echo "skip the ulimit -v cases (sanitizer build)"
else
  begin_case "ulimit -v below the smallest plan: the error, exit 1, nothing written"
  (
    ulimit -v 40000
    exec timeout 60 "$KELP" -d 2 -P 4 -o new.txt q.fa s.fa </dev/null >.lib/out 2>.lib/err
  )
  _lib_status=$?
  expect_status 1
  grep -q '^\* Error : this run needs at least [0-9]* MiB (the budget is 29 MiB): .*(address space) $' .lib/err ||
    _lib_problems+=("no budget error: $(tail -n 1 .lib/err)")
  [ -e new.txt ] && _lib_problems+=("new.txt created")
  [ -z "$(ls -A | grep -F .kelp-)" ] || _lib_problems+=("temporary files left")
  end_case

  # Where the limit leaves room for the smallest plan, the run fits itself
  # into it instead of failing an allocation or a thread.
  begin_case "ulimit -v above the smallest plan: the run completes with the same results"
  (
    ulimit -v 120000
    exec timeout 60 "$KELP" -d 2 -P 8 -q q.fa s.fa </dev/null >.lib/out 2>.lib/err
  )
  _lib_status=$?
  expect_status 0
  expect_stdout full.txt
  grep -q 'Allocation Error\|cant create thread' .lib/err && _lib_problems+=("$(head -n 1 .lib/err)")
  end_case

  # Masking and the -g estimate start threads before the final plan: at
  # every limit the run either completes or stops with the budget error.
  begin_case "ulimit -v with -R and -g: completes or the budget error, never a failed allocation"
  for v in 45000 60000 80000 110000; do
    (
      ulimit -v $v
      exec timeout 60 "$KELP" -d 2 -P 8 -R -g -q q.fa s.fa </dev/null >.lib/out 2>.lib/err
    )
    rc=$?
    if [ $rc -ne 0 ] && ! { [ $rc = 1 ] && grep -q '^\* Error : this run needs at least' .lib/err; }; then
      _lib_problems+=("ulimit -v $v: exit $rc: $(head -c 120 .lib/err)")
    fi
  done
  end_case
fi

begin_case "--memory values that are not sizes"
for v in 12X 0 -1G 1Gi ''; do
  kelp_run --memory "$v" q.fa
  expect_status 1
  arg_error_text '"--memory" is not followed by a memory size' \
    ' such as 16G, 800M or 1.5G (K, M, G, T: powers of 1024)' | expect_stderr
done
kelp_run q.fa --memory
expect_status 1
arg_error_text '"--memory" found without argument' | expect_stderr
end_case

finish
