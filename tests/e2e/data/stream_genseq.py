#!/usr/bin/env python3
"""Writes a draft-assembly test set with a fixed seed into a folder:
subject.fa  three chunks cut from a random 56 kb genome with a repeated
            element, mutated, one reverse complemented, with soft-masked
            (lower-case) stretches and N runs; the first chunk is long
            enough for several hand-overs of the scanner (every 16384
            positions);
query.fa    many contigs cut from the same genome and mutated: tiny ones of
            12 to 40 bases (some shorter than the longer seeds), short ones
            of 60 to 300, a few of 1 to 3 kb and two of 7 to 11 kb, some
            reverse complemented, some soft-masked; then contigs of 5 to 30
            copies of the repeated element, whose hits grow with the copies
            across the point where the cost rule changes path;
both.fa     query and subject in one file, for a self comparison.
Usage: stream_genseq.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, mutate, random_seq, revcomp, write  # noqa: E402


def soft_mask(g, s, stretches):
    s = list(s)
    for _ in range(stretches):
        a = g.next(len(s))
        for i in range(a, min(len(s), a + 20 + g.next(120))):
            s[i] = s[i].lower()
    return "".join(s)


def main():
    out = sys.argv[1]
    g = Lcg(20261222)
    os.makedirs(out, exist_ok=True)
    element = random_seq(g, 400)
    genome = []
    for _ in range(28):
        genome.append(random_seq(g, 1600))
        genome.append(mutate(g, element, subst=2, indel=0))
    genome = "".join(genome)

    s0 = soft_mask(g, mutate(g, genome[:40000], subst=3, indel=1), 12)
    s0 = s0[:21000] + "N" * 30 + s0[21030:]
    s1 = revcomp(mutate(g, genome[40000:50000], subst=3, indel=1))
    s2 = random_seq(g, 300) + mutate(g, genome[50000:], subst=5, indel=1) + "NNNNN" + random_seq(g, 200)
    subject = [("s0 long", s0), ("s1 reverse", s1), ("s2", s2)]
    write(os.path.join(out, "subject.fa"), subject)

    query = []
    sizes = ([12 + g.next(29) for _ in range(12)] + [60 + g.next(241) for _ in range(10)] +
             [1000 + g.next(2001) for _ in range(4)] + [7000 + g.next(4001) for _ in range(2)])
    for i, n in enumerate(sizes):
        a = g.next(len(genome) - n)
        piece = mutate(g, genome[a:a + n], subst=4, indel=1)
        if len(piece) < 12:
            piece = genome[a:a + n]
        if g.next(3) == 0:
            piece = revcomp(piece)
        if n >= 1000:
            piece = soft_mask(g, piece, 2)
        query.append(("c%d" % i, piece))
    for k in (5, 10, 20, 30):
        query.append(("r%d" % k, "".join(mutate(g, element, subst=3, indel=0) for _ in range(k))))
    write(os.path.join(out, "query.fa"), query)
    write(os.path.join(out, "both.fa"), query + subject)


if __name__ == "__main__":
    main()
