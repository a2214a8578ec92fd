#!/usr/bin/env bash
# Form 7 read by Biopython's MAF parser: two rows per alignment, the subject
# then the query; without their gaps the letters are the chunks' own (case
# kept) over the stated ranges, counted on the stated strand; the ranges are
# those of form 4; sequences named by their identifier.
source data/forms_text.bash "$1"
need_module Bio.AlignIO python3-biopython
plant N
forms 4 7
head -n 1 "$tmp/out7" | cmp -s - <(echo '##maf version=1 scoring=kelp') || {
  echo "form 7 does not start with its header line"; head -n 1 "$tmp/out7"; exit 1; }
"$sys_py" -W ignore data/forms_text_plant.py maf "$tmp" "$tmp/out7" "$tmp/out4"
