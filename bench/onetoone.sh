#!/usr/bin/env bash
# One-to-one alignments on the Klebsiella pair: -B both against -B one,
# letters in two alignments and coverage of each genome (from -d 7).
#
#   bash bench/onetoone.sh [OUTDIR]      (default /tmp/kelp_onetoone)
#
# KELP=path selects the binary (default build/kelp); GENOME_Q and GENOME_S
# the decompressed genomes (default /tmp/kd/HS.fna and /tmp/kd/Kp.fna).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp=${KELP:-$here/../build/kelp}
q=${GENOME_Q:-/tmp/kd/HS.fna}
s=${GENOME_S:-/tmp/kd/Kp.fna}
out=${1:-/tmp/kelp_onetoone}
threads=${THREADS:-4}
mkdir -p "$out"
letters() { grep -v '^>' "$1" | tr -d '\n\r' | wc -c; }
nq=$(letters "$q")
ns=$(letters "$s")
for mode in none both one; do
  best=()
  [ "$mode" = none ] || best=(-B "$mode")
  /usr/bin/time -f "$mode: %e s wall, %U s user, %M KiB peak" \
    "$kelp" -P "$threads" -d 7 "${best[@]}" "$q" "$s" >"$out/$mode.maf" 2>"$out/$mode.err"
  tail -n 1 "$out/$mode.err"
  python3 "$here/../tests/e2e/data/onetoone_check.py" "$out/$mode.maf" | {
    read -r s2 s1 _
    read -r q2 q1 _
    printf '%s: %d alignments; subject: %d letters in two, %.2f %% covered; query: %d in two, %.2f %%\n' \
      "$mode" "$(grep -c '^a' "$out/$mode.maf")" "$s2" "$(echo "100 * $s1 / $ns" | bc -l)" \
      "$q2" "$(echo "100 * $q1 / $nq" | bc -l)"
  }
done
echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg)"
