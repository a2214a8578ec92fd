#!/usr/bin/env bash
# Form 8 with many query chunks (a draft's contigs): the chunks drawn in the
# order of their best alignment's place on the subject (the title says so),
# so that the alignments fall on the diagonal; boundaries only beside chunks
# a few pixels wide; chunk names where they fit; ticks along each whole
# axis. With a few chunks, the file order stays.
source data/forms_text.bash "$1"
"$py" data/svg_chunks.py gen "$tmp" || exit 1
status=0
for run in many:query.fa few:wide.fa; do
  "$kelp" -d 8 "$tmp/${run#*:}" "$tmp/subject.fa" >"$tmp/out8" 2>"$tmp/err8" || {
    echo "kelp -d 8 ${run#*:} failed"; cat "$tmp/err8"; exit 1; }
  if "$py" data/svg_chunks.py "${run%%:*}" "$tmp" "$tmp/out8"; then
    echo "ok   ${run%%:*} chunks"
  else
    echo "FAIL ${run%%:*} chunks"
    status=1
  fi
done
exit $status
