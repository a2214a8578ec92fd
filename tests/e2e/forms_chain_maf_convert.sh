#!/usr/bin/env bash
# LAST's maf-convert turns form 7 into one chain per alignment: each of them
# lies inside one chain of form 10, on a fixture with gaps of both kinds,
# both strands and N letters, and on one whose alignments chain (colinear
# pieces, an inversion, a translocation, a duplicated region).
source data/forms_text.bash "$1"
need_command maf-convert last-align
plant N
forms 7 10
mkdir -p "$tmp/planted" && "$py" data/chain_plant.py "$tmp/planted" || exit 1
for f in 7 10; do
  "$kelp" -q -E 1e-10 -d "$f" "$tmp/planted/query.fa" "$tmp/planted/subject.fa" >"$tmp/planted/out$f" \
    2>"$tmp/planted/err$f" || { echo "kelp -d $f failed"; cat "$tmp/planted/err$f"; exit 1; }
done
status=0
for d in "$tmp" "$tmp/planted"; do
  maf-convert chain "$d/out7" >"$d/conv" || { echo "maf-convert failed"; exit 1; }
  [ "$(grep -c '^chain ' "$d/conv")" = "$(grep -c '^a ' "$d/out7")" ] ||
    { echo "maf-convert: not one chain per alignment"; status=1; }
  "$py" data/chain_reader.py inside "$d/out10" "$d/conv" || status=1
done
exit $status
