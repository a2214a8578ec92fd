#!/usr/bin/env bash
# LAST's last-dotplot draws a PNG picture from form 7.
source data/forms_text.bash "$1"
need_command last-dotplot last-align
need_module PIL python3-pil
plant
forms 7
timeout 120 last-dotplot "$tmp/out7" "$tmp/plot.png" 2>"$tmp/dotplot.err" || {
  echo "last-dotplot failed"; cat "$tmp/dotplot.err"; exit 1; }
"$sys_py" - "$tmp/plot.png" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
colours = len(set(image.convert("RGB").getdata()))
print("last-dotplot drew %dx%d pixels in %d colours" % (image.size + (colours,)))
sys.exit(0 if image.format == "PNG" and colours > 2 else 1)
PY
