#!/usr/bin/env bash
# PSL counts as its readers define them, on soft-masked and N-containing
# input: over the columns of each line's blocks, matches (same letter,
# upper-case query letter), repMatches (same letter, lower-case query letter),
# nCount (N on either side) and misMatches (the rest), adding up to the blocks.
source data/forms_text.bash "$1"
plant N
forms 5
check psl "$tmp" "$tmp/out5"
