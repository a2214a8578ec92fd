#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while.
# Usage: tests/fuzz/run.sh [seconds per target] [parallel jobs per target]
# New inputs are kept in $build/corpus-<target>, crashes in $build/crash-<target>-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-30}
jobs=${2:-1}
build=${KELP_FUZZ_BUILD:-$root/build-fuzz}
# The harnesses work in a folder of their own: every path given must be absolute.
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKELP_FUZZ=ON -DKELP_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-2}" --target fuzz_reader fuzz_options

# Nothing is freed at the end of a run by design, so leak reports are noise.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for t in reader options; do
  corpus="$build/corpus-$t"
  mkdir -p "$corpus"
  args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0
        -close_fd_mask=3 -print_final_stats=1 -dict="$root/tests/fuzz/$t.dict"
        -artifact_prefix="$build/crash-$t-")
  echo "== fuzz_$t for ${secs}s, $jobs job(s)"
  # Several jobs run as forked children of one fuzzer process.
  if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
  log="$build/fuzz_$t.log"
  rc=0
  "$build/fuzz_$t" "${args[@]}" "$corpus" "$root/tests/fuzz/corpus_$t" >"$log" 2>&1 || rc=$?
  if [ $rc -eq 0 ]; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" ||
      grep -E '^#[0-9]+: cov' "$log" | tail -n 1
  else
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
