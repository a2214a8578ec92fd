#!/usr/bin/env bash
# Joined scores and --rescore. A joined alignment scores its pieces' scores
# plus the join costs, so which pieces exist, and so the -E threshold,
# decides its score: in the fixture the same rows score differently at
# -E 10 (three pieces) and -E 1e-3 (two). With --rescore every alignment
# scores the columns it shows, whatever the pieces were, and its E-value and
# bit score follow in every form. The columns are scored here by a small
# reader of the MAF rows, with the default matrix (match 5, transition -3,
# other mismatches -4) and gap costs (-16 to open a run of gap columns, -4
# for each further column).
# Usage: regroup_rescore.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
python3 "$DATA/regroup_genseq.py" . || exit 1

# Per MAF block: the score the block gives, the score of its rows.
cat >score_rows.py <<'PY'
import sys

def sigma(x, y):
    x, y = x.upper(), y.upper()
    if x == y:
        return 5
    return -3 if {x, y} in ({"A", "G"}, {"C", "T"}) else -4

rows = []
for line in open(sys.argv[1]):
    f = line.split()
    if f and f[0] == "a":
        shown = int(f[1].split("=")[1])
        rows = []
    elif f and f[0] == "s":
        rows.append(f[6])
        if len(rows) == 2:
            score, gap = 0, False
            for x, y in zip(*rows):
                if x == "-" or y == "-":
                    score += -4 if gap else -16
                    gap = True
                else:
                    score += sigma(x, y)
                    gap = False
            print(shown, score)
PY
columns() { python3 score_rows.py "$1"; }

run() { kelp_run -r 0 "$@" rescore_query.fa rescore_subject.fa; }
problem() { _lib_problems+=("$*"); }
# The rows of the first MAF block.
first_rows() { awk '/^a/ { n++ } n == 1 && /^s/' "$1"; }

begin_case "a joined alignment's score depends on -E; its rows do not"
run -d 7 -E 10
expect_status 0
cp .lib/out loose.maf
run -d 7 -E 1e-3
expect_status 0
cp .lib/out strict.maf
first_rows loose.maf >loose.rows
first_rows strict.maf >strict.rows
[ -s loose.rows ] || problem "no alignment at -E 10"
cmp -s loose.rows strict.rows || problem "the rows differ between -E 10 and -E 1e-3"
read -r loose_shown loose_columns < <(columns loose.maf)
read -r strict_shown strict_columns < <(columns strict.maf)
[ "$loose_shown" != "$strict_shown" ] ||
  problem "the joined score is $loose_shown at both -E: the fixture no longer shows the effect"
[ "$loose_columns" = "$strict_columns" ] || problem "columns score $loose_columns against $strict_columns"
[ "$strict_shown" != "$strict_columns" ] || problem "without --rescore the score is already the columns'"
end_case

begin_case "--rescore: every alignment scores its columns, at either -E"
for e in 10 1e-3; do
  run --rescore -d 7 -E "$e"
  expect_status 0
  cp .lib/out "rescored_$e.maf"
  columns "rescored_$e.maf" >pairs
  [ -s pairs ] || problem "-E $e: no alignment"
  while read -r shown cols; do
    [ "$shown" = "$cols" ] || problem "-E $e: score $shown, its columns score $cols"
  done <pairs
done
first_rows rescored_10.maf | cmp -s - loose.rows || problem "--rescore changed the rows"
[ "$(columns rescored_10.maf | head -n 1)" = "$(columns rescored_1e-3.maf | head -n 1)" ] ||
  problem "the joined alignment scores differently at the two -E"
# Without joins (-w 0) the pieces are rescored too.
run --rescore -w 0 -d 7 -E 10
columns .lib/out | while read -r shown cols; do
  [ "$shown" = "$cols" ] || problem "-w 0: score $shown, its columns score $cols"
done
end_case

# E-value and bit score from lambda and K of the summary, the search space
# being the letters of the two files.
begin_case "--rescore: E-value and bit score follow the new score in every form"
read -r _ S < <(columns rescored_1e-3.maf)
run --rescore -d 1 -E 1e-3
expect_status 0
lambda=$(sed -n 's/^  lambda = //p' .lib/err | head -n 1)
K=$(sed -n 's/^  K      = //p' .lib/err | head -n 1)
m=$(grep -v "^>" rescore_query.fa | tr -d '\n' | wc -c)
n=$(grep -v "^>" rescore_subject.fa | tr -d '\n' | wc -c)
python3 - "$lambda" "$K" "$m" "$n" "$S" >expected <<'PY'
import math, sys
lam, K, m, n, S = map(float, sys.argv[1:])
print("%.6e %.4f" % (K * m * n * math.exp(-lam * S), (lam * S - math.log(K)) / math.log(2)))
PY
read -r E bits <expected
# -d 1: "*(...) Ev: E ..." then "* score = S : bitscore = B".
got=$(awk '/^\*\(/ { e = $3 } /^\* score = / { print e, $4, $8; exit }' .lib/out)
read -r got_E got_S got_bits <<<"$got"
[ "$got_S" = "$S" ] || problem "-d 1 score $got_S, expected $S"
python3 -c "import sys; e, g, b, h = map(float, sys.argv[1:]); sys.exit(not (abs(g / e - 1) < 1e-2 and abs(b - h) < 0.01))" \
  "$E" "$got_E" "$bits" "$got_bits" || problem "-d 1 E-value $got_E and bit score $got_bits, expected $E and $bits"
# -d 2: e-value and bit score columns; -d 3: score column.
run --rescore -d 2 -E 1e-3
got=$(awk -F'\t' '!/^#/ { print $11, $12; exit }' .lib/out)
read -r got_E got_bits <<<"$got"
python3 -c "import sys; e, g, b, h = map(float, sys.argv[1:]); sys.exit(not (abs(g / e - 1) < 0.06 and abs(b - h) < 0.5))" \
  "$E" "$got_E" "$bits" "$got_bits" || problem "-d 2 e-value $got_E and bit score $got_bits, expected $E and $bits"
end_case

begin_case "the summary counts the rescored alignments, only with --rescore"
run --rescore -d 7 -E 10
grep -q '^  # align. rescored  =   f: *[1-9]' .lib/err || problem "no rescored count with --rescore"
run -d 7 -E 10
grep -q 'rescored' .lib/err && problem "a rescored count without --rescore"
cmp -s .lib/out loose.maf || problem "the same run gave another result"
end_case

finish
