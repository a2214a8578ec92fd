#!/usr/bin/env python3
"""A query and a mosaic copy of it (fixed seed, stdlib only): every 400
letters the copy changes its substitution rate (5 to 40 %) and its indel rate
(0 to 5 %), so that the search finds long alignments with shorter ones nested
inside them.

  unique_mosaic.py DIR      write DIR/query.fa and DIR/subject.fa
"""
import random
import sys


def fasta(path, name, seq):
    with open(path, "w") as f:
        f.write(">%s\n" % name)
        for i in range(0, len(seq), 70):
            f.write(seq[i:i + 70] + "\n")


def main(d):
    rng = random.Random(2)
    q = "".join(rng.choice("ACGT") for _ in range(6000))
    s = []
    for k in range(0, len(q), 400):
        sub = rng.choice([0.05, 0.15, 0.3, 0.4])
        ind = rng.choice([0.0, 0.02, 0.05])
        for c in q[k:k + 400]:
            r = rng.random()
            if r < ind / 2:
                continue
            if r < ind:
                s.append(rng.choice("ACGT"))
            s.append(rng.choice([x for x in "ACGT" if x != c])
                     if rng.random() < sub else c)
    fasta(d + "/query.fa", "q", q)
    fasta(d + "/subject.fa", "s", "".join(s))


if __name__ == "__main__":
    main(sys.argv[1])
