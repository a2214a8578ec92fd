#!/usr/bin/env bash
# Form 6 read by the PAF rules with a reader of our own: 12 columns and the
# NM, AS, ZE and cg tags; 0-based half-open ranges within the lengths on the
# forward strands; CIGAR lengths spanning both intervals; residue matches,
# block length and NM from the letters (the target against the reverse-
# complemented query on '-'); the ranges of form 4 and the identity of form 2;
# sequences named by their identifier. Planted homologies on both strands,
# with soft-masked stretches and N letters.
source data/forms_text.bash "$1"
plant N
forms 2 4 6
check paf "$tmp" "$tmp/out6" "$tmp/out4" "$tmp/out2"
