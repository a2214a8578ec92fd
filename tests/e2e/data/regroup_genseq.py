#!/usr/bin/env python3
"""Writes the regrouping fixtures with a fixed seed into a folder:
query.fa     one chunk: 400 random letters, a 600-letter segment S, 400 more;
subject.fa   one chunk: 500 random letters, S[:300], 30 unrelated letters,
             S[300:], 500 random letters;
split.fa     two chunks: S[:300] at offset 200 of the first, S[300:] at
             offset 530 of the second (where it would sit after the
             insertion if both were one chunk).
Usage: regroup_genseq.py OUTDIR"""
import os
import sys


class Lcg:
    # A private generator, so the files do not depend on the Python version.
    def __init__(self, seed):
        self.x = seed

    def next(self, n):
        self.x = self.x * 48271 % 2147483647
        return self.x % n


def random_seq(g, n):
    return "".join("ACGT"[g.next(4)] for _ in range(n))


def write(path, chunks):
    with open(path, "w") as f:
        for name, seq in chunks:
            f.write(">%s\n" % name)
            for i in range(0, len(seq), 70):
                f.write(seq[i:i + 70] + "\n")


def main():
    out = sys.argv[1]
    g = Lcg(20240607)
    s = random_seq(g, 600)
    write(os.path.join(out, "query.fa"), [("q", random_seq(g, 400) + s + random_seq(g, 400))])
    write(os.path.join(out, "subject.fa"),
          [("s", random_seq(g, 500) + s[:300] + random_seq(g, 30) + s[300:] + random_seq(g, 500))])
    write(os.path.join(out, "split.fa"),
          [("s1", random_seq(g, 200) + s[:300] + random_seq(g, 500)),
           ("s2", random_seq(g, 530) + s[300:] + random_seq(g, 500))])


main()
