#!/usr/bin/env bash
# Profile of kelp on the genome sets (b) and (c), for the performance work.
#
#   bash bench/profile.sh [perf|callgrind] [set...]     (default: perf b c)
#
# Builds a Release copy with symbols and frame pointers in build-prof (same
# optimisation as the Release build, so the hot spots are the real ones;
# KELP_PROF_BIN=path uses a binary built so elsewhere), then records every
# thread of one run:
#   perf       perf record on the cpu-clock event (works without hardware
#              counters, as in virtual machines); full inputs
#   callgrind  valgrind --tool=callgrind on a 1 Mb subject (or the first
#              1 Mb of the genome for the self comparison): about 50 times
#              slower than a normal run, but exact instruction counts
# Reports land in bench/work/profile/<set>.<tool>.{self,children}.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
mode="${1:-perf}"
shift || true
sets=("$@")
((${#sets[@]})) || sets=(b c)

# KELP_PROF_BIN: an already built binary with symbols (skips the build)
kelp="${KELP_PROF_BIN:-}"
if [[ -z $kelp ]]; then
    build="${KELP_PROF_BUILD:-$root/build-prof}"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELP_TESTS=OFF \
          -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer" >/dev/null
    cmake --build "$build" -j4 --target kelp >/dev/null
    kelp="$build/kelp"
fi

python3 "$here/bench.py" prepare
data="$here/work/data"
out="$here/work/profile"
mkdir -p "$out"

for s in "${sets[@]}"; do
    case "$s" in
        a) args=("$data/humanMito.fa" "$data/mouseMito.fa") ;;
        b) args=("$data/Klebs_HS11286.fna" "$data/Klebs_Kp1084.fna") ;;
        c) args=("$data/Klebs_Kp1084.fna") ;;
        *) echo "unknown set $s" >&2; exit 2 ;;
    esac
    case "$mode" in
        perf)
            command -v perf >/dev/null || {
                DEBIAN_FRONTEND=noninteractive apt-get install -y -q linux-perf >/dev/null; }
            perf record -q -e cpu-clock -F 1999 --call-graph fp \
                 -o "$out/$s.perf.data" -- "$kelp" -d 2 "${args[@]}" \
                 >/dev/null 2>"$out/$s.perf.stderr"
            perf report -i "$out/$s.perf.data" --stdio --no-children \
                 --sort symbol -g none --percent-limit 0.5 \
                 >"$out/$s.perf.self.txt" 2>/dev/null
            perf report -i "$out/$s.perf.data" --stdio --children \
                 --sort symbol -g none --percent-limit 2 \
                 >"$out/$s.perf.children.txt" 2>/dev/null
            perf report -i "$out/$s.perf.data" --stdio --no-children \
                 --sort pid --percent-limit 0.5 -g none \
                 >"$out/$s.perf.threads.txt" 2>/dev/null
            ;;
        callgrind)
            command -v valgrind >/dev/null || {
                DEBIAN_FRONTEND=noninteractive apt-get install -y -q valgrind >/dev/null; }
            if [[ $s == c ]]; then
                args=("$data/Kp1084_1Mb.fna")
            elif [[ $s == b ]]; then
                args=("$data/Klebs_HS11286.fna" "$data/Kp1084_1Mb.fna")
            fi
            valgrind --tool=callgrind --separate-threads=no \
                 --callgrind-out-file="$out/$s.callgrind.out" \
                 "$kelp" -d 2 "${args[@]}" >/dev/null 2>"$out/$s.callgrind.stderr"
            callgrind_annotate "$out/$s.callgrind.out" \
                 >"$out/$s.callgrind.self.txt"
            callgrind_annotate --inclusive=yes "$out/$s.callgrind.out" \
                 >"$out/$s.callgrind.children.txt"
            ;;
        *) echo "mode is perf or callgrind" >&2; exit 2 ;;
    esac
    echo "profile of $s: $out/$s.$mode.*.txt"
done
