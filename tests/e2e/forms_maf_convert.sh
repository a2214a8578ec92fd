#!/usr/bin/env bash
# LAST's maf-convert turns form 7 into PSL with the blocks, ranges, strands,
# sizes, gap counts and mismatches of form 5 for every alignment: MAF texts
# and PSL blocks describe the same columns.
source data/forms_text.bash "$1"
need_command maf-convert last-align
plant N
forms 5 7
maf-convert psl "$tmp/out7" >"$tmp/conv" || { echo "maf-convert failed"; exit 1; }
check maf-psl "$tmp/out5" "$tmp/conv"
