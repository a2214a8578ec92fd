#!/usr/bin/env bash
# The memory plan against measured peaks: for each case, kelp --plan's
# expected peak (resident, and address space) beside the peak resident set
# (/usr/bin/time) and the peak address space (VmPeak of /proc, read every
# 0.1 s) of the run itself, and whether the run stayed within its budget.
#
#   bash bench/plan_check.sh [KELP]     (default build/kelp)
#
# Inputs go to bench/work/plan: the Klebsiella pair and the mitochondria of
# ../shared/data, 20,000 reads of 150 bp cut from HS11286 (bench/reads_sim.py,
# seed 161), and the simulated 20 Mb pair of bench.py's scale set when
# SCALE20 names its folder (query.fa, subject.fa), for -p auto's heavy seeds.
# Prints one markdown table row per case.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp="$(realpath "${1:-$here/../build/kelp}")"
data="$here/../../shared/data"
[ -d "$data" ] || data=/work/shared/data
work="$here/work/plan"
mkdir -p "$work"
cd "$work"
[ -s hs.fa ] || xz -dc "$data/Klebs_HS11286.fna.xz" >hs.fa
[ -s kp.fa ] || xz -dc "$data/Klebs_Kp1084.fna.xz" >kp.fa
[ -s reads.fq ] || python3 "$here/reads_sim.py" "$data/Klebs_HS11286.fna.xz" reads.fq 20000 150 0.01 161

# run NAME ARGS...: the row of one case.
run() {
  local name=$1
  shift
  local exp_rss exp_vm budget given
  "$kelp" --plan "$@" >"$name.plan"
  read -r exp_rss exp_vm budget given < <(python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
print(p["peak_mib"], p["address_space_mib"], p["budget_mib"], ";".join(p["given_up"]) or "-")
' "$name.plan")
  /usr/bin/time -f "%M %e %U %S" -o "$name.time" "$kelp" "$@" >"$name.out" 2>"$name.err" &
  local tp=$! kp="" vm=0 v
  while kill -0 "$tp" 2>/dev/null; do
    [ -n "$kp" ] || kp=$(pgrep -P "$tp" | head -n 1 || true)
    if [ -n "$kp" ]; then
      v=$(awk '/VmPeak/ {print $2}' "/proc/$kp/status" 2>/dev/null || true)
      [ -n "$v" ] && vm=$v
    fi
    sleep 0.1
  done
  wait "$tp" || true
  local rss wall user sys
  read -r rss wall user sys <"$name.time"
  printf '| %s | %s | %d | %d | %.2f | %d | %d | %d | %s | %s |\n' "$name" "$*" "$exp_rss" \
    $((rss / 1024)) "$(python3 -c "print($exp_rss / max(1, $rss / 1024))")" "$exp_vm" $((vm / 1024)) \
    "$budget" "$([ $((rss / 1024)) -le "$budget" ] && echo yes || echo NO)" "$given"
}

echo "| case | options | expected peak MiB | measured peak RSS MiB | expected / measured | expected address space MiB | measured VmPeak MiB | budget MiB | within | given up |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for P in 1 4 15; do run "klebs_P$P" -d 2 -P "$P" hs.fa kp.fa; done
run klebs_R_P4 -d 2 -P 4 -R hs.fa kp.fa
run mito_P15 -d 2 -P 15 "$data/humanMito.fa" "$data/mouseMito.fa"
run reads_P15 -d 2 -P 15 reads.fq kp.fa
run reads_P1 -d 2 -P 1 reads.fq kp.fa
run klebs_m300_P15 -d 2 -P 15 --memory 300M hs.fa kp.fa
if [ -n "${SCALE20:-}" ]; then
  run sim20_auto_P15 -d 2 -P 15 -p auto "$SCALE20/query.fa" "$SCALE20/subject.fa"
  run sim20_auto_P4 -d 2 -P 4 -p auto "$SCALE20/query.fa" "$SCALE20/subject.fa"
fi
# Under a limit of address space the budget is three quarters of it.
(
  ulimit -v 1048576
  run klebs_ulimit1G_P15 -d 2 -P 15 hs.fa kp.fa
)
