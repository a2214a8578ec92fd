#!/usr/bin/env bash
# Form 4 goes through bedtools sort and bedtools merge: the records come
# through unchanged and merge to the two planted query intervals.
set -u
kelp=$1
if ! command -v bedtools >/dev/null 2>&1; then
  echo "SKIP: bedtools is not installed"; exit 77
fi
py=$(command -v python3 || echo /usr/bin/python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/forms_plant.py gen "$tmp" || exit 1
"$kelp" -d 4 "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out" 2>"$tmp/err" || {
  echo "kelp failed"; cat "$tmp/err"; exit 1; }
status=0
bedtools sort -i "$tmp/out" >"$tmp/sorted" 2>"$tmp/bt_err" || { echo "bedtools sort failed:"; cat "$tmp/bt_err"; exit 1; }
grep -v -e '^#' -e '^track ' "$tmp/out" | sort -k2,2n >"$tmp/records"
cmp -s "$tmp/sorted" "$tmp/records" || {
  echo "bedtools sort changed the records:"; diff "$tmp/records" "$tmp/sorted"; status=1; }
bedtools merge -i "$tmp/sorted" >"$tmp/merged" 2>"$tmp/bt_err" || { echo "bedtools merge failed:"; cat "$tmp/bt_err"; exit 1; }
printf 'qchr\t12\t412\nqchr\t427\t777\n' >"$tmp/want"
cmp -s "$tmp/merged" "$tmp/want" || {
  echo "merged intervals differ:"; diff "$tmp/want" "$tmp/merged"; status=1; }
exit $status
