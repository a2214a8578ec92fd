#!/usr/bin/env bash
# Gap openings are the gap runs of the columns, one per run however the
# alignment was pieced together. The fixture, cut from two Klebsiella
# genomes, holds an 85-letter query gap whose chain passes through an anchor
# trimmed to no column. For every alignment: PSL's qNumInsert + tNumInsert
# and form 2's gap openings equal the gap runs of the PAF CIGAR (an I run next
# to a D run is one run), qBaseInsert / tBaseInsert its I / D lengths; the
# long alignment's counts are those of its CIGAR.
source "$(dirname "$0")/lib.bash" "$1"
q=$DATA/gaprun_q.fa
s=$DATA/gaprun_s.fa
for d in 2 5 6; do
  "$KELP" -d $d "$q" "$s" >out$d 2>err$d || { echo "kelp -d $d failed"; cat err$d; exit 1; }
done

begin_case "openings are the CIGAR's gap runs"
awk -F'\t' '
  function key(qs, qe, st, ts, te) { return qs " " qe " " st " " ts " " te }
  FILENAME == "out6" {
    cg = ""
    for (i = 13; i <= NF; ++i) if ($i ~ /^cg:Z:/) cg = substr($i, 6)
    runs = 0; bi = 0; bd = 0; prev = "M"
    while (match(cg, /^[0-9]+[MID]/)) {
      n = substr(cg, 1, RLENGTH - 1) + 0; op = substr(cg, RLENGTH, 1)
      cg = substr(cg, RLENGTH + 1)
      if (op != "M" && prev == "M") ++runs
      if (op == "I") bi += n
      if (op == "D") bd += n
      prev = op
    }
    k = key($3, $4, $5, $8, $9); paf[k] = runs " " bi " " bd; ++npaf
    if ($4 - $3 == 477) big = k
    next
  }
  FILENAME == "out5" && !/^track/ {
    k = key($12, $13, $9, $16, $17)
    got = ($5 + $7) " " $6 " " $8
    if (!(k in paf)) { print "PSL line without a PAF twin: " $0; bad = 1; next }
    if (got != paf[k]) { print "PSL " got " CIGAR " paf[k] ": " $0; bad = 1 }
    if (k == big && ($5 != 3 || $7 != 5)) { print "long alignment: qNumInsert " $5 " tNumInsert " $7; bad = 1 }
    ++npsl
  }
  FILENAME == "out2" && !/^#/ {
    # Forward: q. start-1, q. end; minus strand: subject columns descending.
    if ($9 <= $10) k = key($7 - 1, $8, "+", $9 - 1, $10); else k = key($7 - 1, $8, "-", $10 - 1, $9)
    split(paf[k], r, " ")
    if (!(k in paf) || $6 != r[1]) { print "form 2 gap openings " $6 " CIGAR runs " r[1] ": " $0; bad = 1 }
    ++n2
  }
  END {
    if (big == "") { print "the 477-letter alignment is missing"; bad = 1 }
    if (npsl != npaf || n2 != npaf) { print "line counts: PAF " npaf " PSL " npsl " form 2 " n2; bad = 1 }
    exit bad
  }' out6 out5 out2 >report || _lib_problems+=("$(cat report)")
end_case
finish
