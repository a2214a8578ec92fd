#!/usr/bin/env bash
# A 1 Mb contig against a whole simulated mammal-sized genome (3 Gb in 24
# chromosomes, soft-masked repeats, gaps of N; bench/genome_sim.cpp), with
# -l: wall and processor time, peak memory, and the share of the contig's
# place of origin that the alignments cover.
#   bash bench/big_subject.sh [kelp options...]      (default: -p auto -l)
# LETTERS (default 3000000000) sizes the genome; it is made once, seeded, in
# $KELP_BIG_DATA (default bench/work/big; 3 GB of disk). BUILD selects the
# build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build}
letters=${LETTERS:-3000000000}
work=${KELP_BIG_DATA:-$root/bench/work/big}
mkdir -p "$work"
opts=("$@")
[ ${#opts[@]} -gt 0 ] || opts=(-p auto -l)

sim=$work/genome_sim
[ "$sim" -nt "$root/bench/genome_sim.cpp" ] || g++ -O2 -std=c++20 -o "$sim" "$root/bench/genome_sim.cpp"
subject=$work/genome_$letters.fa
query=$work/contig_$letters.fa
if [ ! -s "$subject" ] || [ ! -s "$work/origin_$letters.txt" ]; then
  "$sim" 2026 "$letters" 24 1000000 "$subject" "$query" >"$work/origin_$letters.txt"
fi
read -r _ chrom start end <"$work/origin_$letters.txt"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -v "$build/kelp" "${opts[@]}" -d 2 "$query" "$subject" >"$work/out.tab" 2>"$work/err.txt"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
grep -E 'Elapsed|User time|System time|Maximum resident' "$work/err.txt"
grep -E 'seed\[|seeds|threads =|chance' "$work/err.txt" || true
python3 - "$work/out.tab" "$chrom" "$start" "$end" <<'PY'
import sys
path, chrom, lo, hi = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
spans, n = [], 0
for line in open(path):
    if line.startswith('#'):
        continue
    f = line.split('\t')
    n += 1
    if f[1] != chrom:
        continue
    a, b = sorted((int(f[8]) - 1, int(f[9])))
    a, b = max(a, lo), min(b, hi)
    if a < b:
        spans.append((a, b))
spans.sort()
covered, reach = 0, lo
for a, b in spans:
    a = max(a, reach)
    if b > a:
        covered += b - a
        reach = b
print(f"alignments {n}; origin {chrom}:{lo}-{hi} covered {100.0 * covered / (hi - lo):.2f} %")
PY
