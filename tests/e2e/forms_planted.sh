#!/usr/bin/env bash
# Planted forward and reverse homologies in every result form: coordinates,
# counts and identities from the design, E-values and bit scores from the
# lambda and K of the run summary.
set -u
kelp=$1
py=$(command -v python3 || echo /usr/bin/python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/forms_plant.py gen "$tmp" || exit 1
status=0
for form in 0 1 2 3 4 5; do
  "$kelp" -d "$form" "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "form $form: exit status $rc, expected 0"; cat "$tmp/err"; status=1; continue
  fi
  # The only warning of this run is the one about enumerating all chunks.
  if grep -v 'the -S 0 parameter enumerates' "$tmp/err" | grep -q -E 'Warning|Error'; then
    echo "form $form: unexpected message:"; grep -E 'Warning|Error' "$tmp/err"; status=1
  fi
  "$py" data/forms_plant.py check "$form" "$tmp/out" "$tmp/err" || status=1
done
exit $status
