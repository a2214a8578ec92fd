#!/usr/bin/env python3
"""Writes, with a fixed seed, a file of several chunks for comparing each
chunk with itself, into a folder:
chunks.fa  four chunks: a 24 kb one (several hand-overs of the scanner)
           holding a distant repeat of an 800-letter element, a tandem
           repeat of a 60-letter unit and short runs of one or two letters
           (where a path may shift by a letter or two); a 9 kb one with
           another copy of the element and a copy of a piece of the first
           chunk (repeats across chunks); a 5 kb one with the element
           reverse complemented and a soft-masked stretch; a short one;
copy.fa    the same bytes, as the second file of a two-file run;
one.fa     the first chunk alone.
Usage: selfchunk_genseq.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, mutate, random_seq, revcomp, write  # noqa: E402


def low_complexity(g):
    """30 to 60 letters of two kinds, three in four of the first, as in
    the A-rich and CT-rich stretches of real genomes."""
    a = g.next(4)
    pair = "ACGT"[a] + "ACGT"[(a + 1 + g.next(3)) % 4]
    return "".join(pair[0] if g.next(4) else pair[1] for _ in range(30 + g.next(31)))


def with_runs(g, n, runs):
    """n random letters with `runs` low-complexity runs spread over them."""
    parts = []
    for _ in range(runs):
        parts.append(random_seq(g, n // runs))
        parts.append(low_complexity(g))
    return "".join(parts)


def main():
    out = sys.argv[1]
    g = Lcg(20270104)
    os.makedirs(out, exist_ok=True)
    element = random_seq(g, 800)
    unit = random_seq(g, 60)
    tandem = "".join(mutate(g, unit, subst=2, indel=0) for _ in range(6))

    c1 = (with_runs(g, 2000, 8) + element + with_runs(g, 6000, 20) + tandem +
          with_runs(g, 6000, 20) + mutate(g, element, subst=3, indel=1) + with_runs(g, 8000, 25))
    c2 = (with_runs(g, 2500, 8) + mutate(g, element, subst=4, indel=1) + with_runs(g, 2000, 6) +
          mutate(g, c1[9000:10000], subst=2, indel=1) + with_runs(g, 2500, 8))
    c3 = with_runs(g, 1500, 5) + revcomp(mutate(g, element, subst=3, indel=1))
    masked = with_runs(g, 400, 2).lower()
    c3 += masked + with_runs(g, 2000, 6)
    c4 = with_runs(g, 700, 3)
    chunks = [("c1 repeats", c1), ("c2 copies", c2), ("c3 reverse", c3), ("c4", c4)]
    write(os.path.join(out, "chunks.fa"), chunks)
    write(os.path.join(out, "copy.fa"), chunks)
    write(os.path.join(out, "one.fa"), chunks[:1])


if __name__ == "__main__":
    main()
