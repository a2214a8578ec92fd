#!/usr/bin/env bash
# -B: one placement per region. c3 has two placements on the genome (the
# better one stays with -B query); c1 and c2 share one (both stay with
# -B query, only c1 with -B both). The summary counts the dropped ones;
# range runs add up to one run with -B query; every thread count agrees.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/best_plant.py" . || exit 1
opts=(-E 1e-5 contigs.fa genome.fa)
for form in 6 9; do
  kelp_run -q -d "$form" "${opts[@]}"
  cp .lib/out all.d$form
done

begin_case "the fixture has its four placements"
[ "$(cut -f 1,5,8 all.d6 | tr '\t' ' ' | tr '\n' ';')" = "c1 + 30;c2 - 30;c3 + 760;c3 - 1290;" ] ||
  _lib_problems+=("placements: $(cut -f 1,5,8 all.d6 | tr '\n' ' ')")
end_case

# The kept lines are the default run's lines less the dropped placements,
# named "contig strand subject-start".
less() {  # form, dropped placements (comma separated)
  awk -F '\t' -v form="$1" -v dropped="$2" '
    BEGIN { n = split(dropped, d, ","); for (i = 1; i <= n; i++) drop[d[i]] = 1 }
    { if (form == 6) key = $1 " " $5 " " $8; else { split($4, a, /[:-]/); key = $1 " " $6 " " a[2] } }
    !(key in drop)' "all.d$1"
}
while IFS=';' read -r mode dropped counter; do
  begin_case "-B $mode in PAF and BED12"
  kelp_run -B "$mode" -d 6 "${opts[@]}"
  expect_status 0
  less 6 "$dropped" | expect_stdout
  expect_stderr_has "$counter"
  kelp_run -q --best "$mode" -d 9 "${opts[@]}"
  less 9 "$dropped" | expect_stdout
  end_case
done <<'EOT'
query;c3 - 1290;  # align. not best  =   f:        0   r:        1   total:        1 
both;c3 - 1290,c2 - 30;  # align. not best  =   f:        0   r:        2   total:        2 
EOT

begin_case "range runs add up to one run with -B query"
kelp_run -q -B query -d 2 "${opts[@]}"
cp .lib/out whole
kelp_run -q -B query -d 2 -S 1-2 "${opts[@]}"
cp .lib/out first
kelp_run -q -B query -d 2 -S 3-3 "${opts[@]}"
{ cat first; tail -n +2 .lib/out; } | cmp -s - whole || _lib_problems+=("ranges differ from one run")
end_case

begin_case "-B both in a range run warns that ranges do not add up"
kelp_run -q -B both -d 2 -S 2-3 "${opts[@]}"
expect_status 0
expect_stderr_has '* Warning : "-B both keeps one placement per subject region among the selected chunks only : range runs do not add up to one run over every chunk"'
end_case

begin_case "-B both: the same lines on 1 and 4 threads"
kelp_run -q -B both -d 6 -P 1 "${opts[@]}"
cp .lib/out one
kelp_run -q -B both -d 6 -P 4 "${opts[@]}"
expect_stdout one
end_case
finish
