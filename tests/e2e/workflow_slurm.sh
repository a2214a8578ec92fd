#!/usr/bin/env bash
# The sharded workflow on a real scheduler: a one-node SLURM cluster
# (munged, slurmctld, slurmd on private sockets, ports and folders) started
# here and stopped on exit, the jobs submitted through the workflow's SLURM
# profile; the gathered results are one kelp run over the whole pair, byte
# for byte. Skipped without snakemake, SLURM and munge, or without root.
workflow=$(cd "$(dirname "$0")/../../workflow" && pwd)
source "$(dirname "$0")/lib.bash" "$1"
for tool in snakemake munged slurmctld slurmd sbatch sinfo scontrol; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if [ "$(id -u)" != 0 ]; then
  echo "skipped: slurmd needs root"
  exit 77
fi
export PATH=$PATH:/usr/sbin
export USER=${USER:-$(id -un)}

cluster=$PWD/cluster
mkdir -p "$cluster"/{munge,state,spool,log}
chmod 700 "$cluster/munge"
pids=()
# Cancels only the jobs this test submitted, and only on its own cluster:
# nothing is cancelled before its configuration exists, so a user's jobs on
# a real cluster are never touched.
stop_cluster() {
  local pid i ids
  if [ -s "$cluster/slurm.conf" ] && [ -f "$_lib_tmp/.lib/err" ]; then
    ids=$(sed -n 's/.*has been submitted with SLURM jobid \([0-9][0-9]*\).*/\1/p' "$_lib_tmp/.lib/err")
    [ -n "$ids" ] && SLURM_CONF=$cluster/slurm.conf scancel --quiet $ids 2>/dev/null
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for i in $(seq 50); do
    local alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
}
trap 'stop_cluster; chmod -R u+rwx "$_lib_tmp" 2>/dev/null; rm -rf "$_lib_tmp"' EXIT

# not_up WHAT LOG: the cluster could not be started here.
not_up() {
  echo "skipped: $1 did not start; its log:"
  tail -n 20 "$2" 2>/dev/null
  exit 77
}

head -c 1024 /dev/urandom >"$cluster/munge/munge.key"
chmod 600 "$cluster/munge/munge.key"
munged -f --socket="$cluster/munge/socket" --key-file="$cluster/munge/munge.key" \
  --pid-file="$cluster/munge/pid" --seed-file="$cluster/munge/seed" \
  --log-file="$cluster/log/munged.log" || not_up munged "$cluster/log/munged.log"
pids+=("$(cat "$cluster/munge/pid")")

read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
export SLURM_CONF=$cluster/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=kelptest
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$cluster/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
MpiDefault=none
NodeName=kelpnode NodeHostname=$(hostname -s) NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=4096 State=UNKNOWN
PartitionName=kelp Nodes=kelpnode Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -f "$SLURM_CONF" || not_up slurmctld "$cluster/log/slurmctld.log"
for i in $(seq 50); do [ -s "$cluster/slurmctld.pid" ] && break; sleep 0.1; done
[ -s "$cluster/slurmctld.pid" ] || not_up slurmctld "$cluster/log/slurmctld.log"
pids+=("$(cat "$cluster/slurmctld.pid")")
slurmd -f "$SLURM_CONF" -N kelpnode || not_up slurmd "$cluster/log/slurmd.log"
for i in $(seq 50); do [ -s "$cluster/slurmd.pid" ] && break; sleep 0.1; done
[ -s "$cluster/slurmd.pid" ] || not_up slurmd "$cluster/log/slurmd.log"
pids+=("$(cat "$cluster/slurmd.pid")")
for i in $(seq 100); do
  [ "$(sinfo -h -n kelpnode -o %t 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -n kelpnode -o %t 2>/dev/null)" = idle ] || not_up "the node" "$cluster/log/slurmd.log"

python3 "$DATA/workflow_genseq.py" gen >/dev/null
cat >config.yaml <<EOF
kelp: $KELP
form: 5
threads: 2
runtime: 10
large_pair:
  query: gen/query.fa
  subject: gen/subject.fa
  shards: 3
EOF

begin_case "sharded run through sbatch: the gather is one run over the pair"
"$KELP" -d 5 gen/query.fa gen/subject.fa </dev/null >single.psl 2>/dev/null
timeout 120 snakemake -s "$workflow/Snakefile" --profile "$workflow/profiles/slurm" \
  --configfile config.yaml --latency-wait 5 \
  </dev/null >.lib/out 2>.lib/err
_lib_status=$?
expect_status 0
[ "$_lib_status" = 0 ] || tail -n 30 .lib/err
cmp -s results/large/query_vs_subject.psl single.psl || _lib_problems+=("gathered PSL differs")
submitted=$(grep -c 'has been submitted with SLURM jobid' .lib/err)
[ "$submitted" = 3 ] || _lib_problems+=("$submitted jobs submitted, expected the 3 shards")
end_case

finish
