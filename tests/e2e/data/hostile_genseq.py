#!/usr/bin/env python3
"""Writes related test sequences with a fixed seed into a folder:
query.fa   four chunks of random sequence (14 kb);
subject.fa three chunks made of mutated copies of query pieces, forward and
           reverse complement, between stretches of random sequence (50 kb,
           so that a scan hands several batches of chains to its chaining
           thread);
self.fa    one chunk holding mutated forward and reverse copies of itself
           (36 kb).
Usage: hostile_genseq.py OUTDIR [SEED]"""
import os
import sys


class Lcg:
    # A private generator, so the files do not depend on the Python version.
    def __init__(self, seed):
        self.x = seed % 2147483647 or 1

    def next(self, n):
        self.x = self.x * 48271 % 2147483647
        return self.x % n


COMP = str.maketrans("ACGT", "TGCA")


def random_seq(g, n):
    return "".join("ACGT"[g.next(4)] for _ in range(n))


def mutate(g, s, subst=8, indel=2):
    out = []
    for c in s:
        r = g.next(100)
        if r < indel:
            continue  # deletion
        if r < 2 * indel:
            out.append("ACGT"[g.next(4)])  # insertion before c
        if g.next(100) < subst:
            c = "ACGT"[("ACGT".index(c) + 1 + g.next(3)) % 4]
        out.append(c)
    return "".join(out)


def revcomp(s):
    return s.translate(COMP)[::-1]


def write(path, chunks):
    with open(path, "w") as f:
        for name, seq in chunks:
            f.write(">" + name + "\n")
            for i in range(0, len(seq), 60):
                f.write(seq[i:i + 60] + "\n")


def main():
    out = sys.argv[1]
    g = Lcg(int(sys.argv[2]) if len(sys.argv) > 2 else 20240601)
    os.makedirs(out, exist_ok=True)
    query = [("q%d sample chunk" % i, random_seq(g, 2500 + 700 * i)) for i in range(4)]
    write(os.path.join(out, "query.fa"), query)
    subject = []
    for j in range(3):
        parts = [random_seq(g, 300)]
        for k in range(20):
            src = query[g.next(4)][1]
            a = g.next(len(src) - 600)
            piece = mutate(g, src[a:a + 300 + g.next(300)])
            parts.append(revcomp(piece) if g.next(2) else piece)
            parts.append(random_seq(g, 200 + g.next(400)))
        subject.append(("s%d" % j, "".join(parts)))
    write(os.path.join(out, "subject.fa"), subject)
    base = random_seq(g, 12000)
    self_seq = (base + random_seq(g, 2000) + mutate(g, base[200:5400]) + random_seq(g, 2000) +
                revcomp(mutate(g, base[6000:11000])) + random_seq(g, 10000))
    write(os.path.join(out, "self.fa"), [("self", self_seq)])


if __name__ == "__main__":
    main()
