#!/usr/bin/env bash
# The same search repeated gives the same results and the same counters,
# whatever the scheduling of the strand workers and their chaining threads
# (only the processor and real times of the summary may differ).
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/search_plant.py" pair . || exit 1

for criterion in 2 1; do
  begin_case "20 runs, -c $criterion"
  for run in $(seq 1 20); do
    kelp_run -d 2 -c "$criterion" query.fa subject.fa
    [ "$_lib_status" -eq 0 ] || _lib_problems+=("run $run: exit status $_lib_status")
    grep -v -E 'cpu-time|real-time|threads at work' .lib/err >.lib/summary
    if [ "$run" -eq 1 ]; then
      cp .lib/out first.out
      cp .lib/summary first.summary
      grep -q '# align. detected' first.summary || _lib_problems+=("no summary")
    else
      cmp -s first.out .lib/out || _lib_problems+=("run $run: other results")
      cmp -s first.summary .lib/summary || _lib_problems+=("run $run: other counters")
    fi
  done
  end_case
done
finish
