#!/usr/bin/env bash
# Placing draft contigs with -B, beside minimap2: 2,000 contigs (1-4.5 kb,
# seed 7) cut from Klebs_Kp1084 against Klebs_HS11286.
#
#   bash bench/placement.sh [OUTDIR]      (default /tmp/kelp_placement)
#
# KELP=path selects the binary (default build/kelp); GENOME_Q and GENOME_S
# the decompressed genomes (default /tmp/kd/Kp.fna and /tmp/kd/HS.fna).
# Prints one timing line per run and the table of bench/placement.py.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp=${KELP:-$here/../build/kelp}
q=${GENOME_Q:-/tmp/kd/Kp.fna}
s=${GENOME_S:-/tmp/kd/HS.fna}
out=${1:-/tmp/kelp_placement}
mkdir -p "$out"
python3 "$here/cut.py" "$q" "$out/contigs.fa" 2000 1000 4500 7
timed() {  # name, command...
  local name=$1
  shift
  /usr/bin/time -f "$name: %e s wall, %U s user, %M KiB peak" "$@" 2>"$out/$name.err" >"$out/$name.paf" ||
    { tail "$out/$name.err"; exit 1; }
  tail -n 1 "$out/$name.err"
}
timed default "$kelp" -u -E 1e-3 -d 6 "$out/contigs.fa" "$s"
timed best_query "$kelp" -u -E 1e-3 -d 6 -B query "$out/contigs.fa" "$s"
timed best_both "$kelp" -u -E 1e-3 -d 6 -B both "$out/contigs.fa" "$s"
timed minimap2 minimap2 -cx asm20 -t 4 "$s" "$out/contigs.fa"
echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg)"
python3 "$here/placement.py" "$out/contigs.fa" "$s" "$out/minimap2.paf" default="$out/default.paf" \
  "-B query=$out/best_query.paf" "-B both=$out/best_both.paf" minimap2="$out/minimap2.paf"
