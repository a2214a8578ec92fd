#!/usr/bin/env bash
# The rates of -x near: 1 Mb pairs of 300 planted regions of 80-600 bp at 5
# to 25 % substitutions and 1 to 4 % indels (bench/simulate.py, seed 7),
# searched with -x genome and -x near under candidate rates; regions found
# (one alignment at E <= 1e-3 covering half of the region on both sides),
# query letters covered and processor time at -P 1.
#   bash bench/near.sh [KELP] [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kelp=$(realpath "${1:-$here/../build/kelp}")
work=${2:-$here/work/near}
mkdir -p "$work"
cd "$work"
for p in "5 1" "10 2" "15 2" "20 4" "25 4"; do
  set -- $p
  d=s${1}_i${2}
  [ -s "$d/truth.tsv" ] || python3 "$here/simulate.py" "$d" 7 "0.$(printf %02d "$1")" \
    "0.$(printf %02d "$2")" --background 1000000 --regions 300 --min-len 80 --max-len 600 >/dev/null
done
printf 'pair\toptions\tfound\tcovered\tuser+sys s\n'
for d in s5_i1 s10_i2 s15_i2 s20_i4 s25_i4; do
  for opts in "-x genome" "-x near" "-x near -m 15 -i 2" "-x near -m 15 -i 4" "-x near -m 20 -i 2"; do
    /usr/bin/time -f "%U %S" -o time.txt "$kelp" -q -P 1 -d 2 $opts "$d/query.fa" "$d/subject.fa" \
      >out.tsv 2>/dev/null
    python3 "$here/score.py" blasttab out.tsv "$d/query.fa" "$d/subject.fa" --truth "$d/truth.tsv" |
      python3 -c 'import json, sys; j = json.load(sys.stdin); t = open("time.txt").read().split()
print("%s\t%s\t%d\t%d\t%.2f" % (sys.argv[1], sys.argv[2], j["recovered"], j["covered"], float(t[0]) + float(t[1])))' \
        "$d" "$opts"
  done
done
