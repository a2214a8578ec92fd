#!/usr/bin/env bash
# Lifting through the net: 2,000 exon-sized intervals (100-300 letters, seed
# 30) of Klebs_Kp1084, the subject, through the chains of the net of
# Klebs_HS11286 against it (-d 10 --net), by the independent chain reader of
# the tests (liftOver's rule: the one chain holding the most of an interval's
# letters, at least 95 % of them). An interval lands right when the letters
# its ends reach are the ones form 7's alignments pair with them. The same
# intervals go through every chain (-d 10) and through maf-convert's chains
# of form 7 (one per alignment) for comparison; the chains of form 10 are
# checked against form 7 alignment by alignment.
#
#   bash bench/chain_lift.sh [OUTDIR]      (default /tmp/kelp_chain_lift)
#
# KELP=path selects the binary (default build/kelp).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp=${KELP:-$here/../build/kelp}
shared=$here/../../shared/data
[ -d "$shared" ] || shared=/work/shared/data
reader=$here/../tests/e2e/data/chain_reader.py
out=${1:-/tmp/kelp_chain_lift}
mkdir -p "$out"
for g in Klebs_HS11286 Klebs_Kp1084; do
  [ -s "$out/$g.fna" ] || xz -dc "$shared/$g.fna.xz" >"$out/$g.fna"
done
q=$out/Klebs_HS11286.fna
s=$out/Klebs_Kp1084.fna
timed() {  # name, form options...
  local name=$1
  shift
  /usr/bin/time -f "$name: %e s wall, %U s user, %M KiB peak" "$kelp" -q "$@" "$q" "$s" \
    >"$out/$name" 2>"$out/$name.err" || { tail "$out/$name.err"; exit 1; }
  tail -n 1 "$out/$name.err"
}
timed maf -d 7
timed chains -d 10
timed net -d 10 --net
echo "alignments $(grep -c '^a ' "$out/maf"), chains $(grep -c '^chain ' "$out/chains"), net chains $(grep -c '^chain ' "$out/net")"
python3 - "$s" "$out/intervals.bed" <<'EOF'
import random, sys
name, size = None, 0
for line in open(sys.argv[1]):
    if line.startswith(">"):
        name = line[1:].split()[0]
    else:
        size += len(line.strip())
r = random.Random(30)
with open(sys.argv[2], "w") as f:
    for _ in range(2000):
        n = r.randint(100, 300)
        a = r.randrange(0, size - n)
        f.write("%s %d %d\n" % (name, a, a + n))
EOF
# Letters of the subject in the net's blocks, and in no block twice.
python3 "$reader" runs "$out/net" "$out/maf" --net
python3 "$reader" members "$out/chains" "$out/maf" 5
cd "$out" && python3 - <<'EOF'
total = 0
for line in open("net"):
    w = line.split()
    if w and w[0] != "chain":
        total += int(w[0])
print("subject letters in the net's blocks: %d" % total)
EOF
echo -n "through the net:            "; python3 "$reader" lift "$out/net" "$out/maf" "$out/intervals.bed" --report
echo -n "through every chain:        "; python3 "$reader" lift "$out/chains" "$out/maf" "$out/intervals.bed" --report
if command -v maf-convert >/dev/null 2>&1; then
  maf-convert chain "$out/maf" >"$out/converted"
  echo -n "through maf-convert chains: "; python3 "$reader" lift "$out/converted" "$out/maf" "$out/intervals.bed" --report
  python3 "$reader" inside "$out/chains" "$out/converted"
fi
