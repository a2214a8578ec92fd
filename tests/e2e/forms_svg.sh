#!/usr/bin/env bash
# Form 8 is a well-formed SVG picture: a frame of 1000 pixels on the longer
# file and the same bases per pixel on both axes, the chunk names, a title
# naming both files, and one segment per alignment from its start corner to
# its end corner, one colour per strand.
source data/forms_text.bash "$1"
plant N
forms 6 8
check svg "$tmp" "$tmp/out8" "$tmp/out6"
