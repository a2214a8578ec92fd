#!/usr/bin/env bash
# One file with one chunk against itself: the forward comparison reports a
# distant copy once (never the main diagonal, never the mirrored pair) and a
# tandem copy 200 letters away only when -T is below 200; the reverse
# comparison reports one of the two mirror alignments of an inverted copy.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
plant="$DATA/search_plant.py"
"$py" "$plant" self . || exit 1

for tandems in 300 199 16; do
  begin_case "self comparison, -T $tandems"
  kelp_run -d 3 -T "$tandems" self.fa
  expect_status 0
  "$py" "$plant" check-self "$tandems" .lib/out >.lib/why || _lib_problems+=("$(cat .lib/why)")
  end_case
done
finish
