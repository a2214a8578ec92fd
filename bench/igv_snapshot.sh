#!/usr/bin/env bash
# A draft placement in IGV: contigs cut from Klebs_Kp1084 (400 of 5-20 kb,
# seed 11) placed on Klebs_HS11286 with -B query as BAM (-d 11), sorted and
# indexed by samtools, rendered by IGV in batch mode under Xvfb over 100 kb of
# the chromosome, for a person to look at.
#
#   bash bench/igv_snapshot.sh [OUTDIR]      (default /tmp/kelp_igv)
#
# KELP=path selects the binary (default build/kelp); GENOME_Q and GENOME_S
# the decompressed genomes (default: decompressed from ../shared/data into
# OUTDIR); REGION the window (default CP003200.1:1,000,001-1,100,000) and
# DETAIL a window of letters in it (default CP003200.1:1,006,861-1,007,060).
# The snapshots are OUTDIR/igv_draft.png and igv_draft_detail.png; the copies
# in bench/ are the kept ones.
# Needs samtools, igv, xvfb-run (Debian: samtools igv xvfb xauth).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kelp=${KELP:-$here/../build/kelp}
out=$(mkdir -p "${1:-/tmp/kelp_igv}" && cd "${1:-/tmp/kelp_igv}" && pwd)
data=$here/../../shared/data
q=${GENOME_Q:-$out/Kp.fna}
s=${GENOME_S:-$out/HS.fna}
region=${REGION:-CP003200.1:1,000,001-1,100,000}
detail=${DETAIL:-CP003200.1:1,006,861-1,007,060}
for tool in samtools igv xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
[ -s "$q" ] || xz -dc "$data/Klebs_Kp1084.fna.xz" >"$q"
[ -s "$s" ] || xz -dc "$data/Klebs_HS11286.fna.xz" >"$s"
python3 "$here/cut.py" "$q" "$out/contigs.fa" 400 5000 20000 11
/usr/bin/time -f "kelp -d 11 -B query: %e s wall, %U s user, %M KiB peak" \
  "$kelp" -q -d 11 -B query -E 1e-10 -o "$out/draft.bam" "$out/contigs.fa" "$s"
samtools sort -o "$out/draft.sorted.bam" "$out/draft.bam"
samtools index "$out/draft.sorted.bam"
samtools faidx "$s"
echo "records: $(samtools view -c "$out/draft.sorted.bam"), in $region: $(samtools view -c "$out/draft.sorted.bam" "${region//,/}")"
cat >"$out/batch.txt" <<EOT
load $out/draft.sorted.bam
snapshotDirectory $out
goto $region
expand
snapshot igv_draft.png
goto $detail
snapshot igv_draft_detail.png
exit
EOT
# IGV keeps its preferences under Java's home folder: a private one, where
# the subject is the default genome (none is fetched from the network) and
# alignments are drawn over windows up to 200 kb.
mkdir -p "$out/home/igv"
printf 'DEFAULT_GENOME_KEY=%s\nSAM.MAX_VISIBLE_RANGE=200\n' "$s" >"$out/home/igv/prefs.properties"
JAVA_TOOL_OPTIONS="-Duser.home=$out/home" timeout 300 \
  xvfb-run -a -s "-screen 0 1400x900x24" igv -b "$out/batch.txt" \
  >"$out/igv.log" 2>&1 || { tail -n 20 "$out/igv.log"; exit 1; }
for shot in igv_draft igv_draft_detail; do
  [ -s "$out/$shot.png" ] || { echo "no snapshot $shot"; tail -n 20 "$out/igv.log"; exit 1; }
  echo "snapshot: $out/$shot.png"
done
