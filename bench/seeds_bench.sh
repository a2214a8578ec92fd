#!/usr/bin/env bash
# Sensitivity of -p auto beside the default seeds.
#
#   bash bench/seeds_bench.sh [KELP] [WORKDIR]
#
# 1. The model: the sensitivity of the default pair and of each stored set
#    with the seed count -p auto takes, at 15, 25 and 30 % substitutions
#    (bench/seed_design.py --report).
# 2. Planted regions of 300 to 3000 bp (bench/simulate.py, indels 8 %) in
#    uniform backgrounds: at 30 % substitutions in 40 Mb, at 25 % and 15 %
#    in 20 Mb (so -p auto leaves the default seeds in each). kelp -d 2 -P 8
#    with the default seeds and with -p auto: regions recovered
#    (bench/score.py), wall and processor seconds, peak memory, the seeds
#    taken. Markdown rows on standard output.
# Also: the Klebsiella pair and the mitochondria with -p auto give the bytes
# of the default run (below the bound).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp="${1:-$here/../build/kelp}"
work="${2:-/tmp/kelp_seeds_bench}"
mkdir -p "$work"

echo "#### Model: probability that a seed of the set hits an alignment (8 % indels)"
echo
python3 "$here/seed_design.py" --samples 2000 --report "$here/../src/index/autoseeds_sets.h"
echo

echo "#### Planted regions of 300-3000 bp at 8 % indels, kelp -d 2 -P 8"
echo
echo "| substitutions | background | seeds | regions found | wall s | cpu s | peak MiB | seeds taken |"
echo "|---|---|---|---|---|---|---|---|"
for spec in "30 40000000 40" "25 20000000 25" "15 20000000 15"; do
  read -r sub bg seed <<<"$spec"
  modes=(default auto)
  [ "$sub" = 30 ] && modes+=("default -m 30" "auto -m 30")
  dir="$work/p${sub}_$((bg / 1000000))"
  [ -s "$dir/truth.tsv" ] ||
    python3 "$here/simulate.py" "$dir" "$seed" "0.$sub" 0.08 --background "$bg" --regions 250 \
      --min-len 300 --max-len 3000 >/dev/null
  for mode in "${modes[@]}"; do
    opt=()
    [ "${mode%% *}" = auto ] && opt=(-p auto)
    [ "${mode#* }" != "$mode" ] && opt+=(${mode#* })
    tag=${mode// /}
    out="$dir/$tag.tab"
    /usr/bin/time -f "%e %U %S %M" -o "$dir/$tag.time" \
      "$kelp" "${opt[@]}" -d 2 -P 8 "$dir/query.fa" "$dir/subject.fa" >"$out" 2>"$dir/$tag.err"
    read -r wall user sys kb < <(tail -n 1 "$dir/$tag.time")
    found=$(python3 "$here/score.py" blasttab "$out" "$dir/query.fa" "$dir/subject.fa" \
      --truth "$dir/truth.tsv" | python3 -c 'import json,sys; print(json.load(sys.stdin)["recovered"])')
    taken=$(grep -c 'seed\[' "$dir/$tag.err" || true)
    bits=$(sed -n 's/.*seed\[0\]: .*weight = \([0-9]*\) bits.*/\1/p' "$dir/$tag.err")
    cpu=$(python3 -c "print('%.0f' % ($user + $sys))")
    echo "| $sub % | $((bg / 1000000)) Mb | $mode | $found of 250 | $wall | $cpu | $((kb / 1024)) | $taken of $bits bits |"
  done
done
echo
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
