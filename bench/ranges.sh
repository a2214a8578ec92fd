#!/usr/bin/env bash
# The Klebsiella pair (-d 2) with kelp at the default -P and LAST (lastdb +
# lastal, index included) at -P 1 and -P 8, in turns, so that every tool
# meets the same load.  Prints one line per run: wall s, user s, peak MiB
# and the load average before it; with REF=<file> (kelp's output at -P 1,
# say), also whether kelp's output is that file's bytes; with BASE=<kelp>,
# that build at the default -P as well (an earlier tree, say).
#   [REF=file] [BASE=kelp] bash bench/ranges.sh [kelp] [rounds]
set -u
KELP=${1:-build/kelp}
ROUNDS=${2:-3}
G=${GENOMES:-/tmp/kd}
Q=$G/HS.fna
S=$G/Kp.fna
command -v lastal >/dev/null || { echo "lastal missing (Debian package last-align)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
measure() {  # name, then the command line
  local name=$1
  shift
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f "%e %U %M" -o "$tmp/t" "$@" >"$tmp/$name.out" 2>/dev/null
  read -r wall user kb <"$tmp/t"
  printf '%-14s wall %7.1f s  user %7.1f s  peak %6d MiB  load %s\n' "$name" "$wall" "$user" \
    $((kb / 1024)) "$load"
}
last_run() {  # threads
  lastdb -P"$1" "$tmp/db" "$S" && lastal -P"$1" -f BlastTab "$tmp/db" "$Q"
}
for r in $(seq "$ROUNDS"); do
  echo "round $r"
  measure kelp_default "$KELP" -q -d 2 "$Q" "$S"
  [ -n "${BASE:-}" ] && measure base_default "$BASE" -q -d 2 "$Q" "$S"
  if [ -n "${REF:-}" ]; then
    cmp -s "$tmp/kelp_default.out" "$REF" && echo "  kelp: the reference's bytes" ||
      echo "  kelp: DIFFERS from the reference"
  fi
  export -f last_run
  export S Q tmp
  measure last_P1 bash -c 'last_run 1'
  measure last_P8 bash -c 'last_run 8'
done
