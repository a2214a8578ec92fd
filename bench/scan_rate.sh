#!/usr/bin/env bash
# Processor time of the scanner per seed hit, on one strand of the first
# chunk of (b) (Klebs_HS11286 chromosome against Klebs_Kp1084):
#
#   bash bench/scan_rate.sh KELP [kelp options...]
#
# Samples every thread with perf (cpu-clock, 1 kHz).  The scanner is the
# thread that ran the scan loop (scan_chunk, or the functions it is inlined
# into or calls); its seconds, without the key index it built
# first, divided by the "single hit" counter of the summary give ns per
# seed hit.  The other threads chain.  Genomes from $GENOMES (default
# /tmp/kd: HS.fna and Kp.fna, decompressed from ../shared/data).
set -euo pipefail
kelp=$1
shift
G=${GENOMES:-/tmp/kd}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/time -f "%e %U %S %M" -o "$tmp/time" \
  perf record -q -e cpu-clock -F 1000 -o "$tmp/perf.data" -- \
  "$kelp" -d 2 -S 1 -r 0 "$@" "$G/HS.fna" "$G/Kp.fna" >/dev/null 2>"$tmp/err"
hits=$(sed -n "s/.*# single hit .*total: *\([0-9]*\).*/\1/p" "$tmp/err" | head -1)
perf report -i "$tmp/perf.data" --no-children -n --sort pid,sym --stdio -g none 2>/dev/null |
  awk -v hits="$hits" -v times="$(cat "$tmp/time")" '
    $1 ~ /%$/ {
      n = $2; tid = $3; sym = $0
      all += n; per[tid] += n
      if (sym ~ /scan_chunk|process_hit|Assemble/) scan[tid] += n
      if (sym ~ /CreateKeyList/) index_[tid] += n
    }
    END {
      best = ""
      for (t in scan) if (best == "" || scan[t] > scan[best]) best = t
      s = (per[best] - index_[best]) / 1000.0
      split(times, tm, " ")
      printf "wall %.2f s, user+sys %.2f s, peak RSS %.0f MiB\n", tm[1], tm[2] + tm[3], tm[4] / 1024
      printf "sampled: all threads %.2f s, scanner %.2f s (index %.2f s), chaining %.2f s\n",
             all / 1000.0, s, index_[best] / 1000.0, (all - per[best]) / 1000.0
      printf "seed hits %d: %.1f ns per seed hit\n", hits, s * 1e9 / hits
    }'
