#!/usr/bin/env bash
# -B one: alignments taken in score order, each cut at its columns so that
# no letter of either file lies in two kept alignments. On the fixture q1's
# two placements share B on q1, q2's and q3's share Y on the genome: the
# weaker of each pair is trimmed, and the pieces are alignments in every
# form. Where nothing overlaps in part, -B one keeps what -B both keeps.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/onetoone_plant.py" . || exit 1
opts=(-E 1e-5 contigs.fa genome.fa)
check() { "$py" "$DATA/onetoone_check.py" "$1"; }

begin_case "without -B the placements share letters on both files"
kelp_run -q -d 7 "${opts[@]}"
check .lib/out >found
[ "$(cut -d ' ' -f 1 found | tr '\n' ' ')" = "400 431 " ] ||
  _lib_problems+=("letters in two: $(tr '\n' ' ' <found)")
end_case

begin_case "with -B one no letter is in two alignments, and each pair's weaker one is trimmed"
kelp_run -d 7 -B one "${opts[@]}"
expect_status 0
cp .lib/out one.maf
check one.maf >found
[ "$(cut -d ' ' -f 1 found | tr '\n' ' ')" = "0 0 " ] || _lib_problems+=("letters in two: $(tr '\n' ' ' <found)")
# The forward piece of q2 keeps the genome after Y, 2490 on; q1's reverse
# one the query after its forward placement, 813 on.
kelp_run -q -d 6 -B one "${opts[@]}"
[ "$(cut -f 1,3,4,5,8,9 .lib/out | tr '\t\n' ' ;')" = \
  "q1 0 813 + 30 845;q1 813 1200 - 860 1247;q2 400 830 + 2490 2920;q3 0 800 + 1690 2490;" ] ||
  _lib_problems+=("PAF: $(cut -f 1,3,4,5,8,9 .lib/out | tr '\n' ';')")
cp .lib/out one.paf
end_case

begin_case "the summary counts the trimmed alignments"
kelp_run -d 2 -B one "${opts[@]}"
for label in "align. trimmed  :1:1" "pieces dropped  :0:0" "align. not best :0:0"; do
  IFS=: read -r name f r <<<"$label"
  sum=$(grep -F "# $name =" .lib/err |
    sed 's/.*f: *\([0-9]*\)   r: *\([0-9]*\) .*/\1 \2/' | awk '{ f += $1; r += $2 } END { print f + 0, r + 0 }')
  [ "$sum" = "$f $r" ] || _lib_problems+=("$name: $sum")
done
end_case

begin_case "a piece is the same alignment in MAF, PAF and the tabular form"
# From the MAF texts: query start, end, subject start, end, matches, columns.
"$py" - one.maf >maf.rows <<'PY'
import sys
lines = [l.split() for l in open(sys.argv[1]) if l.startswith("s ")]
for s, q in zip(lines[0::2], lines[1::2]):
    qs, ql, qsize = int(q[2]), int(q[3]), int(q[5])
    if q[4] == "-":
        qs = qsize - qs - ql
    m = sum(1 for a, b in zip(q[6].upper(), s[6].upper()) if a == b and a != "-")
    print(q[1], qs, qs + ql, s[2], int(s[2]) + int(s[3]), m, len(q[6]))
PY
cut -f 1,3,4,8,9,10,11 one.paf | tr '\t' ' ' | cmp -s - maf.rows ||
  _lib_problems+=("PAF and MAF differ: $(tr '\n' ';' <maf.rows)")
kelp_run -q -d 2 -B one "${opts[@]}"
tail -n +2 .lib/out | awk -F '\t' '{ printf "%s %.2f %d\n", $1, $3, $4 }' >tab
awk '{ printf "%s %.2f %d\n", $1, 100 * $6 / $7, $7 }' maf.rows | cmp -s - tab ||
  _lib_problems+=("identity or length differs: $(tr '\n' ';' <tab)")
end_case

begin_case "-B one: the same bytes on 1 and 4 threads"
kelp_run -q -B one -d 7 -P 1 "${opts[@]}"
cp .lib/out p1
kelp_run -q -B one -d 7 -P 4 "${opts[@]}"
expect_stdout p1
end_case

# best_plant's placements overlap wholly or not at all: -B one drops what
# -B both drops, and the order of what stays follows the sort code.
"$py" "$DATA/best_plant.py" . || exit 1
for sort in 70 0 4 25 80; do
  begin_case "-B one keeps -B both's lines when nothing overlaps in part (-s $sort)"
  kelp_run -q -B both -s "$sort" -d 6 "${opts[@]}"
  cp .lib/out both
  kelp_run -q --best one -s "$sort" -d 6 "${opts[@]}"
  expect_stdout both
  end_case
done

begin_case "-B one in a range run warns that ranges do not add up"
kelp_run -q -B one -d 2 -S 2-3 "${opts[@]}"
expect_status 0
expect_stderr_has '* Warning : "-B one keeps each subject letter in one alignment among the selected chunks only : range runs do not add up to one run over every chunk"'
end_case
finish
