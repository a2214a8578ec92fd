#!/usr/bin/env bash
# A 3 kb region copied twice with 15 % substitutions and short indels into a
# random subject, once forward and once reverse-complemented: both copies are
# found and covered, with the two-hit criterion and with single hits (-c 1),
# and the summary counters of the search are filled on both strands.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
plant="$DATA/search_plant.py"
"$py" "$plant" pair . || exit 1

for criterion in 2 1; do
  begin_case "planted copies, -c $criterion"
  kelp_run -d 3 -c "$criterion" query.fa subject.fa
  expect_status 0
  "$py" "$plant" check-pair .lib/out design >.lib/why || _lib_problems+=("$(cat .lib/why)")
  extra=""; [ "$criterion" = 1 ] && extra=c1
  "$py" "$plant" counters .lib/err $extra >.lib/why || _lib_problems+=("$(cat .lib/why)")
  # Nothing but the chunk-enumeration warning, the dots and the summary.
  grep -v 'the -S 0 parameter enumerates' .lib/err | grep -q -E 'Warning|Error' &&
    _lib_problems+=("unexpected message: $(grep -E 'Warning|Error' .lib/err | head -3)")
  end_case
done
finish
