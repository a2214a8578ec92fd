#!/usr/bin/env bash
# Biopython's blat-psl parser reads form 5 of soft-masked input without N:
# its identical residues over the alignment columns (blocks and gap bases)
# give the identity of form 2.
source data/forms_text.bash "$1"
need_module Bio.SearchIO python3-biopython
plant
forms 2 5
"$sys_py" -W ignore data/forms_text_plant.py identity "$tmp/out5" "$tmp/out2"
