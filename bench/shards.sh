#!/usr/bin/env bash
# The sharded workflow against one kelp run, on real genomes:
#   (b) Klebs_HS11286 (7 chunks) against Klebs_Kp1084, SHARDS shards;
#   (s) Klebs_Kp1084 cut into 16 pieces of equal length (a draft assembly
#       stand-in, made here) against Klebs_HS11286, SHARDS shards.
# Both with -O 2147483647: with the default limit kelp raises its threshold
# on these close genomes (over a million candidates in one score class), and
# a run that does cannot be split into shards.
# For each: the wall time of `kelp -d 2 -O 2147483647 Q S`, the wall time of
# `snakemake --cores CORES` over the shards (plan and gather included), the
# per-shard times, and whether the gathered file is the single run's, byte
# for byte.
#   bash bench/shards.sh [SHARDS [CORES]]     (default 8 shards, 15 cores)
# KELP=path selects the binary (default build/kelp). Needs snakemake.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
shards=${1:-8}
cores=${2:-15}
work=$here/work/shards
mkdir -p "$work"
# A private copy: a rebuild while the bench runs cannot mix two builds.
cp "${KELP:-$root/build/kelp}" "$work/kelp-under-test"
kelp=$work/kelp-under-test
cd "$work"
for g in Klebs_HS11286 Klebs_Kp1084; do
  [ -s $g.fna ] || xz -dc /work/shared/data/$g.fna.xz >$g.fna
done
python3 - <<'EOF'
seq = "".join(l.strip() for l in open("Klebs_Kp1084.fna") if not l.startswith(">"))
n = 16
step = -(-len(seq) // n)
with open("Kp1084_16.fna", "w") as f:
    for i in range(n):
        piece = seq[i * step:(i + 1) * step]
        f.write(">piece%02d\n" % (i + 1))
        f.write("\n".join(piece[j:j + 80] for j in range(0, len(piece), 80)) + "\n")
EOF

now() { date +%s.%N; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); shards $shards, cores $cores, kelp $kelp"
printf 'set\tsingle_s\tsharded_s\tshards\tlongest_shard_s\tidentical\n'
for set in b:Klebs_HS11286.fna:Klebs_Kp1084.fna s:Kp1084_16.fna:Klebs_HS11286.fna; do
  IFS=: read -r name q s <<<"$set"
  t0=$(now)
  "$kelp" -d 2 -O 2147483647 "$q" "$s" >single_$name.tsv 2>/dev/null
  t1=$(now)
  rm -rf "run_$name"
  mkdir "run_$name"
  cat >"run_$name/config.yaml" <<EOF
kelp: $kelp
form: 2
options: "-O 2147483647"
large_pair:
  query: $work/$q
  subject: $work/$s
  shards: $shards
EOF
  t2=$(now)
  (cd "run_$name" && snakemake -s "$root/workflow/Snakefile" --configfile config.yaml \
     --cores "$cores" -q >snakemake.log 2>&1)
  t3=$(now)
  gathered=$(ls run_$name/results/large/*.blast.tsv)
  same=no
  cmp -s "$gathered" "single_$name.tsv" && same=yes
  n=$(tail -n +2 "run_$name/results/large/shards.tsv" | wc -l)
  longest=$(cat run_$name/results/benchmarks/large/*.tsv | awk '$1 != "s" && $1 > m {m = $1} END {print m}')
  awk -v n="$name" -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v k="$n" -v l="$longest" \
    -v same="$same" 'BEGIN {printf "%s\t%.1f\t%.1f\t%d\t%.1f\t%s\n", n, b - a, d - c, k, l, same}'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
