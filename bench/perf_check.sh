#!/bin/bash
# Records (or checks) the outputs of a fixed set of runs, so a speed change
# can be shown to leave every byte of the results alone.
#
#   bash bench/perf_check.sh prepare                        the inputs
#   bash bench/perf_check.sh OLD/kelp bench/work/perf/ref    the reference
#   bash bench/perf_check.sh NEW/kelp bench/work/perf/new --check bench/work/perf/ref
#
# General form: perf_check.sh <kelp> <outdir> [small|all] [--check <refdir>]
# --check compares each run of <outdir> with <refdir> after the runs and
# exits 1 on any difference, listed in <outdir>.diff; "small" leaves out
# the two runs on whole genomes.
# prepare [dir] writes, from the genomes in ../shared/data beside the
# checkout (else /work/shared/data), and the same seeds at every call:
#   HS.fna Kp.fna     Klebs_HS11286 and Klebs_Kp1084, decompressed
#   HS1.fa            the first 500 kb of HS11286's chromosome
#   Kp1.fa            the first 1 Mb of Kp1084
#   sim1/ sim2/       simulate.py pairs, seeds 8258 (25 % subst., 8 % indel)
#                     and 8308 (30 %, 8 %): bench.py's d_s25_i8 and d_s30_i8
#   humanMito.fa mouseMito.fa   copies
# The runs read $IN (default bench/work/perf/in) for all of these and
# $GENOMES (default $IN) for HS.fna and Kp.fna, and the mitochondria from
# $IN when they are there, else from the shared folder.
# Each <outdir>/<run>.out is stdout whole; <run>.err the exit status and the
# counter lines of stderr (no times).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SHARED=$(cd "$here/../.." 2>/dev/null && pwd)/shared/data
[ -d "$SHARED" ] || SHARED=/work/shared/data

prefix() {  # fasta in, bases, fasta out: the first record cut to <bases>
  python3 - "$@" <<'PY'
import sys
src, n, dst = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(src) as f:
    head = f.readline()
    parts, got = [], 0
    for line in f:
        if line.startswith(">"):
            break
        s = line.strip()
        parts.append(s)
        got += len(s)
        if got >= n:
            break
seq = "".join(parts)[:n]
if len(seq) < n:
    sys.exit("perf_check: %s has fewer than %d bases in its first record" % (src, n))
with open(dst, "w") as f:
    f.write(head)
    for i in range(0, len(seq), 80):
        f.write(seq[i:i + 80] + "\n")
PY
}

prepare() {
  local dir=${1:-$here/work/perf/in} n
  for n in humanMito.fa mouseMito.fa Klebs_HS11286.fna.xz Klebs_Kp1084.fna.xz; do
    [ -e "$SHARED/$n" ] || { echo "perf_check: $SHARED lacks $n" >&2; exit 2; }
  done
  mkdir -p "$dir" || exit 2
  set -e
  install -m 644 "$SHARED/humanMito.fa" "$SHARED/mouseMito.fa" "$dir/"
  xz -dc "$SHARED/Klebs_HS11286.fna.xz" >"$dir/HS.fna.tmp"; mv "$dir/HS.fna.tmp" "$dir/HS.fna"
  xz -dc "$SHARED/Klebs_Kp1084.fna.xz" >"$dir/Kp.fna.tmp"; mv "$dir/Kp.fna.tmp" "$dir/Kp.fna"
  prefix "$dir/HS.fna" 500000 "$dir/HS1.fa"
  prefix "$dir/Kp.fna" 1000000 "$dir/Kp1.fa"
  python3 "$here/simulate.py" "$dir/sim1" 8258 0.25 0.08
  python3 "$here/simulate.py" "$dir/sim2" 8308 0.3 0.08
  set +e
  echo "perf_check: inputs in $dir" >&2
}

if [ "${1:-}" = prepare ]; then
  prepare "${2:-}"
  exit 0
fi
if [ $# -lt 2 ]; then
  sed -n '2,/^set -u/p' "$0" | sed '$d' >&2
  exit 2
fi
KELP=$1; OUT=${2%/}; shift 2
SET=all; CHECK=
while [ $# -gt 0 ]; do
  case $1 in
    small|all) SET=$1 ;;
    --check) CHECK=${2:?--check needs a reference folder}; shift ;;
    *) echo "perf_check: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
IN=${IN:-$here/work/perf/in}; G=${GENOMES:-$IN}
if [ -e "$IN/humanMito.fa" ] && [ -e "$IN/mouseMito.fa" ]; then M=$IN; else M=$SHARED; fi
for f in "$IN/HS1.fa" "$IN/Kp1.fa" "$IN/sim1/query.fa" "$IN/sim2/query.fa" "$G/HS.fna"; do
  [ -e "$f" ] || { echo "perf_check: no $f; run: bash bench/perf_check.sh prepare" >&2; exit 2; }
done
mkdir -p "$OUT"
run() {  # name, then kelp arguments
  local name=$1; shift
  "$KELP" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err.raw"
  echo "rc=$?" >"$OUT/$name.err"
  grep ' # ' "$OUT/$name.err.raw" >>"$OUT/$name.err"
  rm -f "$OUT/$name.err.raw"
}
for d in 1 2 5; do
  run a_d$d -d $d $M/humanMito.fa $M/mouseMito.fa
  run b1_d$d -d $d $G/HS.fna $IN/Kp1.fa
  run sim1_d$d -d $d $IN/sim1/query.fa $IN/sim1/subject.fa
done
run sim2_d2 -d 2 $IN/sim2/query.fa $IN/sim2/subject.fa
run self1_d2 -d 2 $IN/Kp1.fa
run self1_d5 -d 5 $IN/Kp1.fa
run pair_c1 -d 2 -c 1 $IN/HS1.fa $IN/Kp1.fa
run pair_r0 -d 2 -r 0 $IN/HS1.fa $IN/Kp1.fa
run pair_r1 -d 5 -r 1 $IN/HS1.fa $IN/Kp1.fa
run pair_p3 -d 2 -p '##-#-#@#-##@-##,###--#-#--#-###,#@#--##--#-##@##-#' $IN/HS1.fa $IN/Kp1.fa
run pair_i30 -d 2 -i 30 $IN/HS1.fa $IN/Kp1.fa
run self1_c1 -d 2 -c 1 $IN/Kp1.fa
if [ "$SET" = all ]; then
  run b_d2 -d 2 $G/HS.fna $G/Kp.fna
  run c_d2 -d 2 $G/Kp.fna
fi

if [ -n "$CHECK" ]; then
  # only the runs of this set: a small check against a reference of all
  bad=0; : >"$OUT.diff"
  for f in "$OUT"/*; do
    diff "$CHECK/${f##*/}" "$f" >>"$OUT.diff" 2>&1 || bad=1
  done
  if [ $bad = 0 ]; then
    rm -f "$OUT.diff"
    echo "perf_check: $OUT identical to $CHECK" >&2
  else
    echo "perf_check: $OUT differs from $CHECK (see $OUT.diff)" >&2
    exit 1
  fi
fi
