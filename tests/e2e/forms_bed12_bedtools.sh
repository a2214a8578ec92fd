#!/usr/bin/env bash
# Form 9 read by bedtools: bed12ToBed6 gives the planted blocks, merge -s the
# two planted query intervals with their strands, and getfasta -split -s the
# query letters that face subject letters, on the alignment's strand.
set -u
kelp=$1
if ! command -v bedtools >/dev/null 2>&1; then
  echo "SKIP: bedtools is not installed"; exit 77
fi
py=$(command -v python3 || echo /usr/bin/python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/bed12_plant.py gen "$tmp" || exit 1
"$kelp" -q -d 9 "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out.bed" 2>"$tmp/err" || {
  echo "kelp failed"; cat "$tmp/err"; exit 1; }
status=0
run() {  # run a bedtools command into $tmp/got, stop on its failure
  "$@" >"$tmp/got" 2>"$tmp/bt_err" || { echo "$* failed:"; cat "$tmp/bt_err"; exit 1; }
}
want() {
  cmp -s "$tmp/want" "$tmp/got" || { echo "$1 (< expected, > bedtools):"; diff "$tmp/want" "$tmp/got"; status=1; }
}
# X at query 12-912 loses its letters 300-302, Y at 927-1277 its letters
# 100-101 (on the forward strand of the query).
run bedtools bed12tobed6 -i "$tmp/out.bed"
cut -f 1-3,6 "$tmp/got" >"$tmp/got4" && mv "$tmp/got4" "$tmp/got"
printf 'qchr\t12\t312\t+\nqchr\t315\t912\t+\nqchr\t927\t1027\t-\nqchr\t1029\t1277\t-\n' >"$tmp/want"
want "bed12ToBed6 blocks"
run bedtools sort -i "$tmp/out.bed"
mv "$tmp/got" "$tmp/sorted.bed"
run bedtools merge -s -c 6 -o distinct -i "$tmp/sorted.bed"
printf 'qchr\t12\t912\t+\nqchr\t927\t1277\t-\n' >"$tmp/want"
want "merge -s"
run bedtools getfasta -fi "$tmp/query.fa" -bed "$tmp/out.bed" -split -s -tab
cut -f 2 "$tmp/got" >"$tmp/letters" && mv "$tmp/letters" "$tmp/got"
"$py" data/bed12_plant.py letters >"$tmp/want" || exit 1
want "getfasta -split -s letters"
exit $status
