#!/usr/bin/env python3
"""Writes the regrouping fixtures with a fixed seed into a folder:
query.fa     one chunk: 400 random letters, a 600-letter segment S, 400 more;
subject.fa   one chunk: 500 random letters, S[:300], 30 unrelated letters,
             S[300:], 500 random letters;
split.fa     two chunks: S[:300] at offset 200 of the first, S[300:] at
             offset 530 of the second (where it would sit after the
             insertion if both were one chunk).
The rescoring pair, from a generator of its own: two pieces of homology P1
and P2 (400 letters each, about 1 in 12 changed on the subject side) around
a short shared stretch M of 18 letters. On the subject 12 unrelated letters
stand between P1 and M, and after M 40 unrelated letters and a 60-letter
copy of the query's tail T (a strong alignment on another diagonal) before
P2. M alone is a weak alignment, kept at -E 10 and not at -E 1e-3. At -E 10
the first window joins P1, M and P2 (the copy of T expires P1 only after M
has been offered to it); at -E 1e-3 P1 leaves the first window before P2
arrives and the second window joins P1 and P2 over M's columns: the same
rows, scored through other join costs.
rescore_query.fa    300 random letters, P1, M, P2, T (300 random letters);
rescore_subject.fa  300 random letters, P1', 12 letters, M, 40 letters,
                    T[100:160], P2', 300 random letters.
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


def mutate(g, s):
    out = []
    for c in s:
        if g.next(12) == 0:
            c = "ACGT"[("ACGT".index(c) + 1 + g.next(3)) % 4]
        out.append(c)
    return "".join(out)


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
    g = Lcg(3)
    p1, m, p2 = random_seq(g, 400), random_seq(g, 18), random_seq(g, 400)
    tail = random_seq(g, 300)
    write(os.path.join(out, "rescore_query.fa"),
          [("q", random_seq(g, 300) + p1 + m + p2 + tail)])
    write(os.path.join(out, "rescore_subject.fa"),
          [("s", random_seq(g, 300) + mutate(g, p1) + random_seq(g, 12) + m + random_seq(g, 40) +
            tail[100:160] + mutate(g, p2) + random_seq(g, 300))])


main()
