#!/usr/bin/env bash
# The same search, repeated, must give byte-identical results whatever the
# scheduling of the strand workers and their chaining threads: a one-chunk
# self comparison, a several-chunk self comparison, a two-file run over
# several query chunks, and one selected chunk, each on both strands.
# Usage: determinism_strands.sh <kelp> ; KELP_RUNS repetitions (default 20).
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# A sanitizer build is here to catch memory errors and races, which a few
# runs show as well as twenty; the plain build makes the twenty.
if grep -q -a -e __asan_init -e __tsan_init "$kelp"; then
  runs=${KELP_RUNS:-4}
else
  runs=${KELP_RUNS:-20}
fi
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/data/hostile_genseq.py" "$tmp" >/dev/null || exit 1

pass=0
fail=0
# check NAME ARGS...: runs kelp $runs times and compares every stdout with the first.
check() {
  local name=$1
  shift
  local first="$tmp/$name.0" i rc
  for ((i = 0; i < runs; i++)); do
    "$kelp" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
    rc=$?
    if [ $rc -ne 0 ]; then
      echo "FAIL $name: run $i exited $rc"
      tail -n 20 "$tmp/$name.err"
      fail=$((fail + 1))
      return
    fi
    if [ $i -eq 0 ]; then
      mv "$tmp/$name.out" "$first"
    elif ! cmp -s "$first" "$tmp/$name.out"; then
      echo "FAIL $name: run $i differs from run 0"
      diff "$first" "$tmp/$name.out" | head -n 10
      fail=$((fail + 1))
      return
    fi
  done
  # A search that finds nothing would prove nothing.
  if [ "$(grep -vc '^#' "$first")" -lt 2 ]; then
    echo "FAIL $name: fewer than two alignments found"
    fail=$((fail + 1))
    return
  fi
  echo "ok   $name ($runs runs, $(grep -vc '^#' "$first") result lines)"
  pass=$((pass + 1))
}

cd "$tmp"
cat query.fa subject.fa >both.fa
check self_one_chunk -d 2 -r 2 self.fa
check self_chunks -d 2 -r 2 both.fa
check two_files -d 2 -r 2 query.fa subject.fa
check two_files_text -d 1 -r 2 -s 0 query.fa subject.fa
check selected_chunk -d 3 -r 2 -S 2 query.fa subject.fa
check unique_self_chunks -d 5 -r 2 -u both.fa
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
