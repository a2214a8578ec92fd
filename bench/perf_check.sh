#!/bin/bash
# Records (or checks) the outputs of a fixed set of runs, so a speed change
# can be shown to leave every byte of the results alone.
#   perf_check.sh <kelp> <outdir> [small|all]
# Inputs come from $IN (default /tmp/perfref/in) and $GENOMES (/tmp/kd).
# stdout is kept whole; of stderr only the counter lines (no times).
set -u
KELP=$1; OUT=$2; SET=${3:-all}
IN=${IN:-/tmp/perfref/in}; G=${GENOMES:-/tmp/kd}
M=/work/shared/data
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
