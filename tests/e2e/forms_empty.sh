#!/usr/bin/env bash
# No alignment at all: forms 2, 3 and 4 still write their header line, form 7
# its MAF header, form 8 a picture without marks; the other forms (BED12 and
# the chains, with or without the net, too) write nothing; form 11 writes its
# header only.
set -u
kelp=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' \
  '# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, q. start, q. end, s. start, s. end, e-value, bit score' \
  >"$tmp/h2"
printf '# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value\n' >"$tmp/h3"
printf '# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit score\te-value\t%%identity\n' >"$tmp/h4"
: >"$tmp/h0"; : >"$tmp/h1"; : >"$tmp/h5"; : >"$tmp/h6"; : >"$tmp/h9"; : >"$tmp/h10"; : >"$tmp/h10 --net"
echo '##maf version=1 scoring=kelp' >"$tmp/h7"
status=0
for form in 0 1 2 3 4 5 6 7 8 9 10 "10 --net" 11; do
  # shellcheck disable=SC2086
  "$kelp" -d $form data/forms_unrelated_q.fa data/forms_unrelated_s.fa >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 0 ] || { echo "form $form: exit status $rc"; cat "$tmp/err"; status=1; }
  if [ "$form" = 8 ]; then
    # A frame, axes and legend, but no segment or dot (drawn as "L" and "h1").
    head -c 5 "$tmp/out" | grep -q '^<?xml' && tail -n 1 "$tmp/out" | grep -qx '</svg>' &&
      ! grep -q -e 'L[0-9]' -e 'h1$' "$tmp/out" || {
      echo "form 8: not an empty picture:"; head -n 3 "$tmp/out"; status=1; }
    continue
  fi
  if [ "$form" = 11 ]; then
    { head -n 1 "$tmp/out" | grep -qx '@HD	VN:1.6	SO:unsorted' &&
      [ "$(grep -c '^@SQ	' "$tmp/out")" -ge 1 ] && tail -n 1 "$tmp/out" | grep -q '^@PG	ID:kelp	' &&
      ! grep -qv '^@' "$tmp/out"; } || {
      echo "form 11: not a header alone:"; head -n 5 "$tmp/out"; status=1; }
    continue
  fi
  cmp -s "$tmp/out" "$tmp/h$form" || {
    echo "form $form: unexpected output:"; cat -A "$tmp/out" | head -5; status=1; }
done
exit $status
