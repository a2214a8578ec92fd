#!/usr/bin/env bash
# Reading time of the reader alone (bench/read_bench.cpp), plain against
# gzip and xz and standard input, at each -P given, REPS times each
# (default 9; standard input once): wall, processor time and peak memory.
#   bash bench/read_time.sh [REPS]
# PLAIN names the plain FASTA files (default: the Klebsiella genomes,
# decompressed once into bench/work/data); FILE.gz and FILE.xz are made
# beside each once (gzip -6, xz -3 -T3) unless they exist. THREADS lists the
# -P values (default "1 <cores>"); BUILD selects the build folder, BENCH the
# read_bench binary (default BUILD/read_bench), e.g. one of an older tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build}
reps=${1:-9}
shared=$root/../shared/data
[ -d "$shared" ] || shared=/work/shared/data
work=$root/bench/work/data
mkdir -p "$work"
if [ -z "${BENCH:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target read_bench -j "${JOBS:-4}" >/dev/null
fi
bench=${BENCH:-$build/read_bench}
threads=${THREADS:-"1 $(nproc)"}
if [ -z "${PLAIN:-}" ]; then
  PLAIN=
  for g in Klebs_HS11286 Klebs_Kp1084; do
    [ -s "$work/$g.fna" ] || xz -dc "$shared/$g.fna.xz" >"$work/$g.fna"
    [ -s "$work/$g.fna.xz" ] || cp "$shared/$g.fna.xz" "$work/$g.fna.xz"
    PLAIN+=" $work/$g.fna"
  done
fi
for f in $PLAIN; do
  [ -s "$f.gz" ] || gzip -6c "$f" >"$f.gz"
  [ -s "$f.xz" ] || xz -3 -T3 -c "$f" >"$f.xz"
done
echo "load: $(uptime)"
for f in $PLAIN; do
  ls -l "$f" "$f.gz" "$f.xz" | awk '{ print $5, $NF }'
  for p in $threads; do
    for g in "$f" "$f.gz" "$f.xz" -; do
      if [ "$g" = - ]; then
        line=$(/usr/bin/time -f 'peak %M KiB' -o "$work/time.txt" "$bench" -P "$p" 1 - <"$f")
        line="stdin < $(basename "$f") ${line#-}"
      else
        line=$(/usr/bin/time -f 'peak %M KiB' -o "$work/time.txt" "$bench" -P "$p" "$reps" "$g")
      fi
      echo "$line  $(tail -n 1 "$work/time.txt")"
    done
  done
done
echo "load: $(uptime)"
