#!/usr/bin/env python3
"""Writes related test genomes with a fixed seed into a folder:
query.fa    twelve chunks of random sequence, 1.5 to 8 kb (50 kb in all),
            one of them with lower-case and N stretches;
subject.fa  three chunks made of mutated copies of query pieces, forward
            and reverse complement, between stretches of random sequence;
g1.fa, g2.fa, g3.fa  three small genomes of two chunks each, g2 and g3
            evolved from g1 (so every pair shares alignments).
Usage: workflow_genseq.py OUTDIR [SEED]"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, mutate, random_seq, revcomp, write  # noqa: E402


def main():
    out = sys.argv[1]
    g = Lcg(int(sys.argv[2]) if len(sys.argv) > 2 else 20261222)
    os.makedirs(out, exist_ok=True)
    query = []
    for i in range(12):
        seq = random_seq(g, 1500 + g.next(6500))
        if i == 4:
            seq = seq[:300] + seq[300:700].lower() + "N" * 50 + seq[750:]
        query.append(("q%d contig %d" % (i, i), seq))
    write(os.path.join(out, "query.fa"), query)
    subject = []
    for j in range(3):
        parts = [random_seq(g, 300)]
        for _ in range(25):
            src = query[g.next(len(query))][1]
            a = g.next(len(src) - 900)
            # the copies are plain upper-case letters
            piece = mutate(g, src[a:a + 300 + g.next(600)].upper().replace("N", "A"))
            parts.append(revcomp(piece) if g.next(2) else piece)
            parts.append(random_seq(g, 200 + g.next(400)))
        subject.append(("s%d" % j, "".join(parts)))
    write(os.path.join(out, "subject.fa"), subject)
    g1 = [("chr", random_seq(g, 6000)), ("plasmid", random_seq(g, 2000))]
    write(os.path.join(out, "g1.fa"), g1)
    for name, rate in (("g2", 6), ("g3", 12)):
        chunks = [(n, mutate(g, s, subst=rate)) for n, s in g1]
        chunks[1] = (chunks[1][0], revcomp(chunks[1][1]))
        write(os.path.join(out, name + ".fa"), chunks)


if __name__ == "__main__":
    main()
