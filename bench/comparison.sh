#!/usr/bin/env bash
# The comparison report (-d 12) on the Klebsiella pair beside MUMmer's
# dnadiff (Debian mummer): kelp's figures for three option sets, then
# dnadiff's report.
#
#   bash bench/comparison.sh [OUTDIR]      (default /tmp/kelp_comparison)
#
# KELP=path selects the binary (default build/kelp); GENOME_Q and GENOME_S
# the decompressed genomes (default /tmp/kd/HS.fna and /tmp/kd/Kp.fna).
# dnadiff takes the second file as its reference: its [REF] column is
# kelp's second file, [QRY] the first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp=${KELP:-$here/../build/kelp}
q=${GENOME_Q:-/tmp/kd/HS.fna}
s=${GENOME_S:-/tmp/kd/Kp.fna}
out=${1:-/tmp/kelp_comparison}
threads=${THREADS:-4}
mkdir -p "$out"
n=0
for options in "" "-w 0" "-w 0 --min-identity 90"; do
  n=$((n + 1))
  read -ra words <<<"$options"
  /usr/bin/time -f "kelp -d 12 ${options:-(defaults)}: %e s wall, %U s user, %M KiB peak" \
    "$kelp" -q -P "$threads" -d 12 "${words[@]}" "$q" "$s" >"$out/kelp$n.txt" 2>"$out/kelp$n.err"
  tail -n 1 "$out/kelp$n.err"
  sed -n '/^#figure/,$p' "$out/kelp$n.txt"
done
/usr/bin/time -f "dnadiff: %e s wall, %U s user, %M KiB peak" \
  dnadiff -p "$out/dnadiff" "$s" "$q" >"$out/dnadiff.log" 2>&1
tail -n 1 "$out/dnadiff.log"
sed -n '/^\[Bases\]/,/^\[SNPs\]/p' "$out/dnadiff.report"
grep -A3 '^TotalSNPs\|^TotalIndels' "$out/dnadiff.report" | head -8
echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg)"
