#!/usr/bin/env python3
"""Placement of draft contigs: lines per contig and coverage, from PAF files.

  placement.py CONTIGS.fa SUBJECT.fa REFERENCE.paf NAME=FILE.paf ...

For each PAF: lines, contigs with a line, lines per placed contig (mean and
largest), the share of contig letters covered, the share of subject letters
covered and how many times a covered subject letter is covered on average,
and the share of REFERENCE's primary lines (tp:A:P, or every line without
that tag) met by a line of the same contig, subject and strand whose
subject range overlaps it by half of the shorter. One markdown row per file.
"""
import sys
from collections import defaultdict

from score import union_length as union


def sizes(path):
    out, name = {}, None
    with open(path) as f:
        for line in f:
            if line.startswith(">"):
                name = line[1:].split()[0]
                out[name] = 0
            else:
                out[name] += len(line.strip())
    return out


def paf(path, primary_only=False):
    rows = []
    with open(path) as f:
        for line in f:
            c = line.rstrip("\n").split("\t")
            if primary_only and any(t.startswith("tp:A:") and t != "tp:A:P" for t in c[12:]):
                continue
            rows.append((c[0], int(c[2]), int(c[3]), c[4], c[5], int(c[7]), int(c[8])))
    return rows


def main():
    contigs, subject = sizes(sys.argv[1]), sizes(sys.argv[2])
    reference = paf(sys.argv[3], primary_only=True)
    print("| run | lines | contigs placed | lines per placed contig (max) | contig letters covered "
          "| subject letters covered | times covered | reference primaries met |")
    print("|---|---|---|---|---|---|---|---|")
    for arg in sys.argv[4:]:
        name, path = arg.split("=", 1)
        rows = paf(path)
        per = defaultdict(int)
        q, s = defaultdict(list), defaultdict(list)
        by_key = defaultdict(list)
        for qn, qs, qe, st, tn, ts, te in rows:
            per[qn] += 1
            q[qn].append((qs, qe))
            s[tn].append((ts, te))
            by_key[(qn, tn, st)].append((ts, te))
        qcov = sum(union(v) for v in q.values()) / sum(contigs.values())
        s_union = sum(union(v) for v in s.values())
        s_sum = sum(b - a for v in s.values() for a, b in v)
        met = 0
        for qn, qs, qe, st, tn, ts, te in reference:
            for a, b in by_key.get((qn, tn, st), ()):
                if 2 * (min(b, te) - max(a, ts)) >= min(b - a, te - ts):
                    met += 1
                    break
        print("| %s | %d | %d | %.2f (%d) | %.1f %% | %.1f %% | %.2f | %.1f %% |" % (
            name, len(rows), len(per), len(rows) / max(1, len(per)), max(per.values(), default=0),
            100 * qcov, 100 * s_union / sum(subject.values()), s_sum / max(1, s_union),
            100 * met / max(1, len(reference))))


main()
