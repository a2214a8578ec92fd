#!/usr/bin/env bash
# Reading time of the Klebsiella genomes, plain against gzip and xz, with
# the reader alone (bench/read_bench.cpp), REPS times each (default 9).
#   bash bench/read_time.sh [REPS]
# BUILD selects the build folder (default build); the compressed copies are
# made once in bench/work/data next to the plain ones.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build}
reps=${1:-9}
shared=$root/../shared/data
[ -d "$shared" ] || shared=/work/shared/data
work=$root/bench/work/data
mkdir -p "$work"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target read_bench -j "${JOBS:-4}" >/dev/null
files=()
for g in Klebs_HS11286 Klebs_Kp1084; do
  plain=$work/$g.fna
  [ -s "$plain" ] || xz -dc "$shared/$g.fna.xz" >"$plain"
  [ -s "$plain.gz" ] || gzip -6c "$plain" >"$plain.gz"
  [ -s "$plain.xz" ] || cp "$shared/$g.fna.xz" "$plain.xz"
  files+=("$plain" "$plain.gz" "$plain.xz")
done
echo "load: $(uptime)"
ls -l "${files[@]}" | awk '{ print $5, $NF }'
"$build/read_bench" "$reps" "${files[@]}"
