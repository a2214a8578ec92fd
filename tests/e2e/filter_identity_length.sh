#!/usr/bin/env bash
# --min-identity P and --min-length N: an alignment stays when matches over
# columns reach P percent and its columns reach N, both exactly at the
# boundary included; the others are dropped before every form and counted
# in the summary.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/thresholds_plant.py" . || exit 1
opts=(-E 1e-10 query.fa subject.fa)

begin_case "the planted pair: a at 95 % over 200 columns, b at 90 % over 300"
kelp_run -q -d 2 "${opts[@]}"
expect_status 0
[ "$(grep -v '^#' .lib/out | cut -f 1,3,4 | tr '\t\n' ' ;')" = "a 95.00 200;b 90.00 300;" ] ||
  _lib_problems+=("fixture: $(grep -v '^#' .lib/out | cut -f 1,3,4 | tr '\n' ' ')")
end_case

# options; the query chunks kept; low identity and too short totals.
while IFS=';' read -r options kept low short; do
  begin_case "$options keeps '$kept'"
  read -ra args <<<"$options"
  kelp_run -d 2 "${args[@]}" "${opts[@]}"
  expect_status 0
  [ "$(grep -v '^#' .lib/out | cut -f 1 | tr '\n' ' ')" = "$kept" ] ||
    _lib_problems+=("kept: $(grep -v '^#' .lib/out | cut -f 1 | tr '\n' ' ')")
  # Summed over the summary's blocks (the two query chunks may be searched
  # in different blocks); the reverse strand drops nothing here.
  for label in "low ident:$low" "too short:$short"; do
    total=${label#*:}
    label=${label%%:*}
    lines=$(grep -c "# align. $label =" .lib/err)
    if [ -z "$total" ]; then
      [ "$lines" = 0 ] || _lib_problems+=("'$label' shown without its option")
    else
      sum=$(sed -n "s/^  # align\. $label =   f: *\([0-9]*\)   r: *0   total: *\([0-9]*\) \$/\1 \2/p" .lib/err |
        awk '$1 == $2 { s += $2; n++ } END { print n + 0, s + 0 }')
      [ "$sum" = "$lines $total" ] || _lib_problems+=("counter '$label': $sum over $lines lines, $total expected")
    fi
  done
  kelp_run -q -d 6 "${args[@]}" "${opts[@]}"
  [ "$(cut -f 1 .lib/out | tr '\n' ' ')" = "$kept" ] || _lib_problems+=("PAF: other lines")
  end_case
done <<'EOT'
--min-identity 95;a ;1;
--min-identity 95.0001;;2;
--min-identity 90;a b ;0;
--min-identity 0;a b ;;
--min-length 300;b ;;1
--min-length 301;;;2
--min-length 200;a b ;;0
--min-identity 95 --min-length 201;;1;1
--min-identity 90 --min-length 200;a b ;0;0
EOT

begin_case "the counters are the same on 1 and 8 threads"
kelp_run -d 2 -P 1 --min-identity 95 --min-length 201 "${opts[@]}"
grep '# align\.' .lib/err >one
kelp_run -d 2 -P 8 --min-identity 95 --min-length 201 "${opts[@]}"
grep '# align\.' .lib/err | cmp -s - one || _lib_problems+=("counters differ")
end_case

begin_case "out-of-range values are argument errors"
kelp_run --min-identity 100.5 "${opts[@]}"
arg_error_text '"--min-identity" is followed by a double outside the range' ' 0 to 100' | expect_stderr
expect_status 1
kelp_run --min-length -1 "${opts[@]}"
arg_error_text '"--min-length" is followed by an integer outside the range' ' 0 to 2147483647' | expect_stderr
end_case
finish
