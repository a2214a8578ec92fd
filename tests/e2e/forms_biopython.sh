#!/usr/bin/env bash
# Form 2, with its comment line dropped, read by Biopython's blast-tab parser:
# the same coordinates, E-values and bit scores come back.
set -u
kelp=$1
sys_py=/usr/bin/python3
if ! "$sys_py" -c 'import Bio.SearchIO' 2>/dev/null; then
  echo "SKIP: Biopython (python3-biopython) is not installed for $sys_py"; exit 77
fi
py=$(command -v python3 || echo "$sys_py")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$py" data/forms_plant.py gen "$tmp" || exit 1
"$kelp" -d 2 "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out" 2>"$tmp/err" || {
  echo "kelp failed"; cat "$tmp/err"; exit 1; }
grep -v '^#' "$tmp/out" >"$tmp/tab"
"$sys_py" -W ignore - "$tmp/tab" <<'PY'
import sys
from Bio import SearchIO
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
hsps = [h for q in SearchIO.parse(sys.argv[1], "blast-tab") for hit in q for h in hit.hsps]
if len(rows) != 2 or len(hsps) != 2:
    sys.exit("expected 2 lines and 2 HSPs, got %d and %d" % (len(rows), len(hsps)))
bad = 0
for r, h in zip(rows, hsps):
    qs, qe, ss, se = map(int, r[6:10])
    want = dict(query_id=r[0], hit_id=r[1], ident_pct=float(r[2]), aln_span=int(r[3]),
                mismatch_num=int(r[4]), gapopen_num=int(r[5]),
                query_start=qs - 1, query_end=qe,            # 0-based, half-open
                hit_start=min(ss, se) - 1, hit_end=max(ss, se),
                hit_strand=1 if ss <= se else -1,
                evalue=float(r[10]), bitscore=float(r[11]))
    for key, value in want.items():
        got = getattr(h, key)
        if got != value:
            print("%s: Biopython read %r, the line says %r" % (key, got, value)); bad = 1
# The planted design: forward q 13-412 / s 11-411, reverse q 428-777 / s 775-426.
coords = [tuple(map(int, r[6:10])) for r in rows]
if coords != [(13, 412, 11, 411), (428, 777, 775, 426)]:
    print("coordinates %r differ from the planted design" % coords); bad = 1
sys.exit(bad)
PY
