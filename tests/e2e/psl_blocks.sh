#!/usr/bin/env bash
# Form 5 on planted homologies on both strands: the block columns of every
# PSL line are the runs of aligned columns of the same alignment in form 1
# (query starts on the reverse complement for minus-strand lines), the lists
# end with a comma, the blocks span the reported ranges; Biopython's
# blat-psl parser reads every line back with the same blocks.
set -u
kelp=$1
py=$(command -v python3 || echo /usr/bin/python3)
sys_py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/display_plant.py gen "$tmp" || exit 1
status=0
for form in 1 5; do
  "$kelp" -d "$form" "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out$form" 2>"$tmp/err$form" || {
    echo "kelp -d $form failed"; cat "$tmp/err$form"; exit 1; }
  if grep -q '_SG_' "$tmp/err$form"; then
    echo "kelp -d $form: realignment warnings:"; grep '_SG_' "$tmp/err$form"; status=1
  fi
done
"$py" data/display_plant.py psl "$tmp" "$tmp/out1" "$tmp/out5" || status=1

if ! "$sys_py" -c 'import Bio.SearchIO' 2>/dev/null; then
  echo "SKIP Biopython part: python3-biopython is not installed for $sys_py"
  exit $status
fi
"$sys_py" -W ignore - "$tmp/out5" <<'PY' || status=1
import io
import sys
from Bio import SearchIO

bad = 0
rows = [l for l in open(sys.argv[1]) if not l.startswith("track ")]
for n, line in enumerate(rows, 1):
    cols = line.rstrip("\n").split("\t")
    sizes = [int(x) for x in cols[18].split(",") if x]
    qstarts = [int(x) for x in cols[19].split(",") if x]
    tstarts = [int(x) for x in cols[20].split(",") if x]
    qsize = int(cols[10])
    hsp = SearchIO.read(io.StringIO(line), "blat-psl")[0][0]
    # Biopython anchors minus-strand query blocks on the plus strand.
    if cols[8] == "-":
        want_q = [(qsize - s - z, qsize - s) for s, z in zip(qstarts, sizes)]
    else:
        want_q = [(s, s + z) for s, z in zip(qstarts, sizes)]
    want_t = [(s, s + z) for s, z in zip(tstarts, sizes)]
    got_q = [(f.query_start, f.query_end) for f in hsp.fragments]
    got_t = [(f.hit_start, f.hit_end) for f in hsp.fragments]
    if int(cols[17]) != len(hsp.fragments) or sorted(got_q) != sorted(want_q) \
            or got_t != want_t:
        print("line %d: Biopython read blocks %r / %r" % (n, got_q, got_t)); bad = 1
    if (hsp.query_start, hsp.query_end) != (int(cols[11]), int(cols[12])):
        print("line %d: Biopython query range %r" % (n, (hsp.query_start, hsp.query_end))); bad = 1
print("%d PSL lines read by Biopython" % len(rows))
sys.exit(bad)
PY
exit $status
