#!/usr/bin/env python3
"""Writes a draft of 100 contigs and its reference with a fixed seed into a
folder:
subject.fa  six chunks of a random 48 kb genome, mutated, the third one
            reverse complemented, with a soft-masked stretch;
query.fa    100 contigs of 150 to 900 bases cut from the same genome and
            mutated (8 % substitutions, 2 % indels), about half of them
            reverse complemented, in random order.
Usage: slices_genseq.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, mutate, random_seq, revcomp, write  # noqa: E402


def main():
    out = sys.argv[1]
    g = Lcg(20270104)
    os.makedirs(out, exist_ok=True)
    genome = random_seq(g, 48000)
    subject = []
    for k in range(6):
        piece = mutate(g, genome[k * 8000:(k + 1) * 8000], subst=2, indel=1)
        if k == 2:
            piece = revcomp(piece)
        if k == 4:
            piece = piece[:3000] + piece[3000:3400].lower() + piece[3400:]
        subject.append(("chr%d" % (k + 1), piece))
    write(os.path.join(out, "subject.fa"), subject)
    query = []
    for i in range(100):
        n = 150 + g.next(751)
        a = g.next(len(genome) - n)
        piece = mutate(g, genome[a:a + n], subst=8, indel=2)
        if g.next(2):
            piece = revcomp(piece)
        query.append(("ctg%d" % (i + 1), piece))
    write(os.path.join(out, "query.fa"), query)


if __name__ == "__main__":
    main()
