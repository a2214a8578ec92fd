#!/usr/bin/env bash
# Form 9 (BED12) on planted homologies with holes: one line per alignment on
# the query's forward strand, named by the identifiers, the bit score rounded
# and held to 1000, and blocks split by query letters facing a gap only.
set -u
kelp=$1
py=$(command -v python3 || echo /usr/bin/python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/bed12_plant.py gen "$tmp" || exit 1
status=0
for threads in 1 4; do
  "$kelp" -d 9 -P "$threads" "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out" 2>"$tmp/err" || {
    echo "kelp failed"; cat "$tmp/err"; exit 1; }
  "$py" data/bed12_plant.py lines "$tmp/err" >"$tmp/want" || exit 1
  cmp -s "$tmp/want" "$tmp/out" || {
    echo "-P $threads: BED12 lines differ (< expected, > written):"; diff "$tmp/want" "$tmp/out"; status=1; }
done
exit $status
