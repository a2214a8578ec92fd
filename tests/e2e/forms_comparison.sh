#!/usr/bin/env bash
# -d 12, the comparison report: on a planted pair whose differences are
# known (comparison_plant.py gives the truth), every figure of the table
# and of the tab-separated section is the truth; the same with -B one and
# on any thread count; an unrelated pair reports zeros.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/comparison_plant.py" . || exit 1

# Letters: "a" 4 segments of 800 and 3 g of 30 (3290), aligned 3200; "x"
# 4 t, P3' (802), P1' (797), rc(P2') (800): 2519, "y" 2 t and P4': 860;
# aligned 2399 + 800. Shares: 3200/3290, 3199/3379; identity 3117/3202.
begin_case "the planted truth, in the table and in the tab-separated section"
kelp_run -q -d 12 -E 1e-5 first.fa second.fa
expect_status 0
cat <<'EOT' | expect_stdout
# kelp comparison of "first.fa" (first file) and "second.fa" (second file)
                                  first file     second file
sequences                                  1               2
letters                                 3290            3379
aligned letters                         3200            3199
aligned share                         97.26%          94.67%
one-to-one alignments                      4               4
one-to-one letters                      3200            3199
one-to-one share                      97.26%          94.67%
average identity                      97.35%          97.35%
substitutions                             80              80
  transitions                             64              64
  transversions                           16              16
indels                                     1               1
indel letters                              3               2
breakpoints                                3               2
  relocations                              0               1
  inversions                               2               1
  translocations                           1               0

#figure	first file	second file
sequences	1	2
letters	3290	3379
aligned_letters	3200	3199
aligned_share	97.26	94.67
one_to_one_alignments	4	4
one_to_one_letters	3200	3199
one_to_one_share	97.26	94.67
average_identity	97.35	97.35
substitutions	80	80
transitions	64	64
transversions	16	16
indels	1	1
indel_letters	3	2
breakpoints	3	2
relocations	0	1
inversions	2	1
translocations	1	0
EOT
cp .lib/out truth
end_case

begin_case "the same report with -B one, and on 1 and 4 threads"
kelp_run -q -d 12 -E 1e-5 -B one first.fa second.fa
expect_stdout truth
kelp_run -q -d 12 -E 1e-5 -P 1 first.fa second.fa
expect_stdout truth
kelp_run -q -d 12 -E 1e-5 -P 4 first.fa second.fa
expect_stdout truth
end_case

# Overlapping placements: the aligned letters count every alignment, the
# one-to-one ones only the letters of the one-to-one part.
"$py" "$DATA/onetoone_plant.py" . || exit 1
begin_case "aligned letters over all alignments, one-to-one letters over their one-to-one part"
kelp_run -q -d 7 -E 1e-5 contigs.fa genome.fa
"$py" "$DATA/onetoone_check.py" .lib/out | cut -d ' ' -f 2 | tac | tr '\n' ' ' >all
kelp_run -q -d 7 -E 1e-5 -B one contigs.fa genome.fa
"$py" "$DATA/onetoone_check.py" .lib/out | cut -d ' ' -f 2 | tac | tr '\n' ' ' >one
kelp_run -q -d 12 -E 1e-5 contigs.fa genome.fa
[ "$(awk -F '\t' '$1 == "aligned_letters" { print $2, $3 }' .lib/out) " = "$(cat all)" ] ||
  _lib_problems+=("aligned letters: $(grep '^aligned_letters' .lib/out), expected $(cat all)")
[ "$(awk -F '\t' '$1 == "one_to_one_letters" { print $2, $3 }' .lib/out) " = "$(cat one)" ] ||
  _lib_problems+=("one-to-one letters: $(grep '^one_to_one_letters' .lib/out), expected $(cat one)")
end_case

begin_case "a range run warns that ranges do not add up, and counts the chunks searched"
kelp_run -q -d 12 -S 1-1 -E 1e-5 second.fa first.fa
expect_status 0
[ "$(grep -E '^(sequences|letters)	' .lib/out | tr '\t\n' ' ;')" = "sequences 1 1;letters 2519 3290;" ] ||
  _lib_problems+=("$(grep -E '^(sequences|letters)	' .lib/out | tr '\n' ';')")
expect_stderr_has '* Warning : "-d 12 sums up the alignments of the selected chunks only : range runs do not add up to one run over every chunk"'
end_case

begin_case "an unrelated pair: no letter aligned, every figure 0"
kelp_run -q -d 12 "$DATA/forms_unrelated_q.fa" "$DATA/forms_unrelated_s.fa"
expect_status 0
sed -n '/^#figure/,$p' .lib/out | awk -F '\t' 'NR > 1 && $1 != "sequences" && $1 != "letters" && ($2 + 0 != 0 || $3 + 0 != 0)' >nonzero
[ -s nonzero ] && _lib_problems+=("figures not 0: $(tr '\n' ' ' <nonzero)")
[ "$(grep -c . .lib/out)" = 37 ] || _lib_problems+=("$(grep -c . .lib/out) lines")
end_case
finish
