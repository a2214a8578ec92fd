#!/usr/bin/env bash
# Form 1 on planted homologies on both strands, over two query and two
# subject chunks: the letters of each displayed query line, gaps removed, are
# the query chunk (its reverse complement on the reverse strand) over the
# reported range, likewise for the subject; blocks hold 80 columns, each is
# followed by an empty line; match characters follow the letters; ruler
# labels stand at the columns of the positions they name.
set -u
kelp=$1
py=$(command -v python3 || echo /usr/bin/python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/display_plant.py gen "$tmp" || exit 1
status=0
for strands in "" "-r 0" "-r 1"; do
  # shellcheck disable=SC2086
  "$kelp" -d 1 $strands "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "kelp -d 1 $strands: exit status $rc"; cat "$tmp/err"; status=1; continue
  fi
  # Realignment warnings would mean the tables and the traceback disagree.
  if grep -q '_SG_' "$tmp/err"; then
    echo "kelp -d 1 $strands: realignment warnings:"; grep '_SG_' "$tmp/err"; status=1
  fi
  if [ -z "$strands" ]; then
    "$py" data/display_plant.py display "$tmp" "$tmp/out" || status=1
  else
    # One strand only: the other strand's plants are legitimately missing,
    # so only the text of what was found is checked.
    "$py" data/display_plant.py display "$tmp" "$tmp/out" >"$tmp/report"
    if grep -v -e 'not found$' -e 'alignments checked' -e 'no gap on one' -e 'three blocks' \
        "$tmp/report" | grep -q .; then
      echo "kelp -d 1 $strands:"; cat "$tmp/report"; status=1
    fi
  fi
done
exit $status
