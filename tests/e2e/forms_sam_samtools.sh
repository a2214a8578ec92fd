#!/usr/bin/env bash
# samtools reads form 11 without a word on standard error: quickcheck of SAM
# and BAM, view -b | sort | index, the same records from BAM and SAM, calmd
# adding MD tags that say what our cs tags say and changing nothing else (NM
# included), and view -c over regions counting the alignments that kelp's
# PAF puts there. Planted homologies on both strands with N letters, and a
# region present twice in the subject.
source "$(dirname "$0")/lib.bash" "$1"
command -v samtools >/dev/null 2>&1 || { echo "SKIP: samtools is not installed (Debian package samtools)"; exit 77; }
grep -q -a sam_write1 "$KELP" || { echo "SKIP: this kelp was built without htslib: no BAM"; exit 77; }
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/forms_text_plant.py" gen . N || exit 1
"$py" "$DATA/sam_plant.py" gen . || exit 1

# name | query | subject | options | regions (name:start-end, 1-based)
while IFS='|' read -r name q s opts regions; do
  # shellcheck disable=SC2086
  "$KELP" -q -d 11 $opts -o a.sam "$q" "$s" 2>kelp.err &&
    "$KELP" -q -d 11 $opts -o a.bam "$q" "$s" 2>>kelp.err &&
    "$KELP" -q -d 6 $opts -o a.paf "$q" "$s" 2>>kelp.err || { cat kelp.err; exit 1; }

  begin_case "$name: quickcheck of SAM and BAM"
  samtools quickcheck -v a.sam a.bam >qc.out 2>&1 || _lib_problems+=("quickcheck: $(head -n 3 qc.out)")
  [ -s qc.out ] && _lib_problems+=("quickcheck said: $(head -n 3 qc.out)")
  [ "$(grep -vc '^@' a.sam)" -ge 3 ] || _lib_problems+=("too few records")
  end_case

  begin_case "$name: view -b | sort | index, silently"
  { samtools view -b a.sam | samtools sort -o s.bam - && samtools index s.bam; } 2>tools.err ||
    _lib_problems+=("failed")
  [ -s tools.err ] && _lib_problems+=("said: $(head -n 3 tools.err)")
  end_case

  begin_case "$name: BAM and SAM hold the same header and records"
  # The command lines differ by the -o name.
  samtools view -h --no-PG a.bam 2>tools.err | sed '/^@PG/s/\tCL:.*//' >from_bam
  samtools view -h --no-PG a.sam 2>>tools.err | sed '/^@PG/s/\tCL:.*//' >from_sam
  cmp -s from_bam from_sam || _lib_problems+=("differ: $(diff from_bam from_sam | head -n 3)")
  grep '^@' a.sam | sed '/^@PG/s/\tCL:.*//' >h.sam
  grep '^@' from_bam >h.bam
  cmp -s h.sam h.bam || _lib_problems+=("header as written: $(diff h.sam h.bam | head -n 3)")
  [ -s tools.err ] && _lib_problems+=("said: $(head -n 3 tools.err)")
  end_case

  begin_case "$name: calmd adds MD from the letters, agreeing with cs; NM unchanged"
  samtools faidx "$s" 2>tools.err
  samtools calmd --no-PG a.sam "$s" >md.sam 2>>tools.err || _lib_problems+=("calmd failed")
  [ -s tools.err ] && _lib_problems+=("said: $(head -n 3 tools.err)")
  "$py" "$DATA/sam_plant.py" md-from-cs a.sam md.sam >check.txt || _lib_problems+=("$(head -n 3 check.txt)")
  end_case

  begin_case "$name: view -c over regions = kelp's alignments there"
  for r in $regions; do
    chr=${r%%:*} range=${r#*:}
    a=${range%-*} b=${range#*-}
    want=$(awk -F '\t' -v c="$chr" -v a="$a" -v b="$b" '$6 == c && $8 < b && $9 > a - 1 { n++ } END { print n + 0 }' a.paf)
    got=$(samtools view -c s.bam "$r" 2>>count.err)
    [ "$got" = "$want" ] || _lib_problems+=("$r: samtools $got, kelp $want")
  done
  [ -s count.err ] && _lib_problems+=("said: $(head -n 3 count.err)")
  end_case
done <<'EOT'
planted homologies|query.fa|subject.fa||s0 s0:1-200 s0:200-700 s0:701-1300 s1 s1:1-100 s1:500-600 s1:999-1000
a region twice, long cs|flags_q.fa|flags_s.fa|--cs=long -E 1e-5|genome genome:1-210 genome:690-1300 genome:1300-2100 genome:2400-3000
EOT
finish
