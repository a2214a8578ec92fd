#!/usr/bin/env bash
# Form 8 rendered by headless Chromium: a screenshot of the picture's size
# that shows the colours of both strands.
source data/forms_text.bash "$1"
need_command chromium chromium
need_module PIL python3-pil
plant
forms 8
cp "$tmp/out8" "$tmp/plot.svg"
size=$("$sys_py" -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); print("%s,%s" % (r.get("width"), r.get("height")))' "$tmp/plot.svg") || exit 1
# CI runs as root, where Chromium's sandbox cannot start; the page is our own
# picture from a local file.
timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
  --user-data-dir="$tmp/profile" --window-size="$size" --screenshot="$tmp/shot.png" \
  "file://$tmp/plot.svg" >"$tmp/chromium.log" 2>&1
[ -s "$tmp/shot.png" ] || { echo "no screenshot"; tail -n 5 "$tmp/chromium.log"; exit 1; }
"$sys_py" data/forms_text_plant.py png "$tmp/plot.svg" "$tmp/shot.png"
