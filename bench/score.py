#!/usr/bin/env python3
"""Readers of each tool's tabular output and the two sensitivity measures.

Every reader yields Hit records in one frame: 0-based half-open intervals on
the forward strand of both sequences, the strand of the match, and the
E-value when the tool prints one (None otherwise).

Measures:
  coverage   fraction of query bases covered by alignments at E <= EMAX
             (all alignments for tools without E-values); in a self
             comparison both sides of each alignment count and the trivial
             self-match of a chunk with itself is left out.
  recovered  fraction of planted regions of truth.tsv matched by one
             alignment at E <= EMAX on the right strand that covers at least
             half of the region on both sequences.

CLI: score.py FORMAT OUTPUT QUERY.fa [SUBJECT.fa] [--truth truth.tsv]
(no SUBJECT: self comparison)
prints a JSON object with the counts.
"""
import argparse
import collections
import json

EMAX = 1e-3

Hit = collections.namedtuple(
    "Hit", "qname qs qe sname ss se strand evalue")


def first_word(name):
    return name.split()[0] if name.split() else name


def aliases(*fastas):
    """Map every spelling a tool may give a chunk to its first word.

    Tools name a chunk by the first word of its header, by the whole header,
    or by the header with blanks made underscores.
    """
    names = {}
    for path in fastas:
        if not path:
            continue
        with open(path) as f:
            for line in f:
                if line[:1] in (">", "#", ":"):
                    header = line[1:].strip()
                    w = first_word(header)
                    for spelling in (w, header, "_".join(header.split())):
                        names.setdefault(spelling, w)
    return names


def _ordered(a, b):
    """1-based inclusive ends in either order -> 0-based half-open, flipped."""
    if a <= b:
        return a - 1, b, False
    return b - 1, a, True


def read_blast_tab(path):
    """12-column blast tabular: kelp -d 2, blastn -outfmt 6, lastal BlastTab."""
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            c = line.rstrip("\n").split("\t")
            qs, qe, qflip = _ordered(int(c[6]), int(c[7]))
            ss, se, sflip = _ordered(int(c[8]), int(c[9]))
            strand = "-" if qflip != sflip else "+"
            yield Hit(c[0], qs, qe, c[1], ss, se, strand, float(c[10]))


# lastz is run with target = subject, query = query and this field list
LASTZ_FIELDS = "name1,zstart1,end1,name2,strand2,zstart2+,end2+,score"


def read_lastz(path):
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            c = line.rstrip("\n").split("\t")
            yield Hit(c[3], int(c[5]), int(c[6]), c[0], int(c[1]),
                      int(c[2]), c[4], None)


def read_paf(path):
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            c = line.rstrip("\n").split("\t")
            yield Hit(c[0], int(c[2]), int(c[3]), c[5], int(c[7]),
                      int(c[8]), c[4], None)


READERS = {"blasttab": read_blast_tab, "lastz": read_lastz, "paf": read_paf}


def fasta_lengths(path):
    """Chunk lengths by first word of the header, in file order."""
    lengths = collections.OrderedDict()
    name = None
    with open(path) as f:
        for line in f:
            if line[:1] in (">", "#", ":"):
                name = first_word(line[1:].strip())
                lengths[name] = 0
            elif name is not None:
                lengths[name] += len(line.strip())
    return lengths


def union_length(intervals):
    total = 0
    end = -1
    for s, e in sorted(intervals):
        if e <= end:
            continue
        total += e - max(s, end)
        end = e
    return total


def is_trivial(h):
    # the chunk against itself on its own diagonal
    return h.qname == h.sname and h.strand == "+" and abs(h.qs - h.ss) < 16


def passes(h, emax):
    return h.evalue is None or h.evalue <= emax


def coverage(hits, lengths, self_cmp, emax=EMAX):
    per_chunk = collections.defaultdict(list)
    for h in hits:
        if not passes(h, emax):
            continue
        if self_cmp:
            if is_trivial(h):
                continue
            per_chunk[h.sname].append((h.ss, h.se))
        per_chunk[h.qname].append((h.qs, h.qe))
    covered = sum(union_length(v) for k, v in per_chunk.items()
                  if k in lengths)
    return covered, sum(lengths.values())


def read_truth(path):
    regions = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            c = line.split("\t")
            regions.append((c[1], int(c[2]), int(c[3]), c[4], int(c[5]),
                            int(c[6]), c[7].strip()))
    return regions


def overlap(a0, a1, b0, b1):
    return max(0, min(a1, b1) - max(a0, b0))


def recovered(hits, regions, emax=EMAX):
    """Return (regions found, spurious alignments) for a simulated pair."""
    good = [h for h in hits if passes(h, emax)]
    found = 0
    for qn, q0, q1, sn, s0, s1, strand in regions:
        for h in good:
            if (h.qname == qn and h.sname == sn and h.strand == strand
                    and 2 * overlap(h.qs, h.qe, q0, q1) >= q1 - q0
                    and 2 * overlap(h.ss, h.se, s0, s1) >= s1 - s0):
                found += 1
                break
    spurious = sum(1 for h in good
                   if not any(overlap(h.qs, h.qe, r[1], r[2]) > 0
                              for r in regions))
    return found, spurious


def psl_blocks(path):
    """Per PSL line: (strand, qName, tName), its box and its aligned pairs
    as blocks (diagonal, first query position, length)."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("track") or not line.strip():
                continue
            c = line.rstrip("\n").split("\t")
            sizes = [int(x) for x in c[18].rstrip(",").split(",")]
            qs = [int(x) for x in c[19].rstrip(",").split(",")]
            ts = [int(x) for x in c[20].rstrip(",").split(",")]
            blocks = [(t - q, q, n) for n, q, t in zip(sizes, qs, ts)]
            box = (qs[0], qs[-1] + sizes[-1], ts[0], ts[-1] + sizes[-1])
            rows.append(((c[8], c[9], c[13]), box, blocks))
    return rows


def contained(path):
    """Alignments of a PSL file all of whose aligned pairs are aligned pairs
    of one other alignment of the same strand and pair of sequences."""
    import bisect
    groups = collections.defaultdict(list)
    for key, _, blocks in psl_blocks(path):
        groups[key].append(blocks)
    count = 0
    for rows in groups.values():
        # per diagonal: sorted (start, end, alignment) of every block
        on_diag = collections.defaultdict(list)
        for i, blocks in enumerate(rows):
            for diag, q, n in blocks:
                on_diag[diag].append((q, q + n, i))
        for v in on_diag.values():
            v.sort()

        def holders(diag, q, n):
            """Alignments with a block on `diag` that covers [q, q + n)."""
            v = on_diag[diag]
            k = bisect.bisect_right(v, (q, float("inf"), 0))
            return {i for s, e, i in v[:k] if e >= q + n}
        for i, blocks in enumerate(rows):
            diag, q, n = blocks[0]
            cands = holders(diag, q, n) - {i}
            for diag, q, n in blocks[1:]:
                if not cands:
                    break
                cands &= holders(diag, q, n)
            if cands:
                count += 1
    return count


def score(fmt, output, query, subject=None, truth=None):
    self_cmp = subject is None
    names = aliases(query, subject)

    def canon(n):
        return names.get(n, names.get(first_word(n), n))
    hits = [h._replace(qname=canon(h.qname), sname=canon(h.sname))
            for h in READERS[fmt](output)]
    res = {"alignments": len(hits),
           "with_evalues": fmt == "blasttab",
           "alignments_emax": sum(1 for h in hits if passes(h, EMAX))}
    cov, total = coverage(hits, fasta_lengths(query), self_cmp)
    res["covered"] = cov
    res["query_bases"] = total
    if truth:
        regions = read_truth(truth)
        found, spurious = recovered(hits, regions)
        res["regions"] = len(regions)
        res["recovered"] = found
        res["spurious"] = spurious
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("format", choices=sorted(READERS))
    ap.add_argument("output")
    ap.add_argument("query")
    ap.add_argument("subject", nargs="?",
                    help="absent for a self comparison")
    ap.add_argument("--truth")
    a = ap.parse_args()
    print(json.dumps(score(a.format, a.output, a.query, a.subject, a.truth)))


if __name__ == "__main__":
    main()
