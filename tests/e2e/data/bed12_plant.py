#!/usr/bin/env python3
"""Planted homologies with holes for the BED12 cases (fixed seed, stdlib only).

  bed12_plant.py gen DIR          write DIR/query.fa and DIR/subject.fa
  bed12_plant.py lines ERR        the expected BED12 lines; lambda and K are
                                  read from the run summary (ERR)
  bed12_plant.py letters          the query letters facing subject letters,
                                  one line per alignment, as getfasta -split -s
                                  reads them (query strand of the alignment)

Design.  Query "qchr" = F1 X F2 Y F3, subject "schr" = G1 X' G2 rc(Y') G3.
Flanks F use only A/T and flanks G only C/G, so the alignments end at the
planted borders.  X' is X without its letters DEL_X (query letters facing a
gap: a hole in the query's blocks) and with one letter inserted before
X[INS_X] (a subject letter facing a gap: no hole).  Y' is Y without DEL_Y.
The deleted letters differ from the letters a gap could slide onto, so each
gap has one place.  X is long enough for its bit score to pass 1000.
"""
import math
import random
import sys

from forms_plant import summary_value, write_fasta

F1, F2, F3 = 12, 15, 12
G1, G2, G3 = 10, 14, 12
LX, LY = 900, 350
DEL_X = (300, 3)        # (start in X, letters)
INS_X = 600
DEL_Y = (100, 2)
QX, QY = F1, F1 + LX + F2
SX = G1
SXLEN = LX - DEL_X[1] + 1
SY = G1 + SXLEN + G2
SYLEN = LY - DEL_Y[1]
Q = F1 + LX + F2 + LY + F3
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}


def revcomp(s):
    return "".join(COMPLEMENT[c] for c in reversed(s))


def sequences():
    rng = random.Random(20261225)
    rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))

    def planted(n, cut):
        # A deletion of k letters at i may slide when s[i-1] == s[i+k-1] or
        # s[i] == s[i+k]: draw again until it cannot.
        while True:
            s = rand(n, "ACGT")
            i, k = cut
            if s[i - 1] != s[i + k - 1] and s[i] != s[i + k]:
                return s

    x, y = planted(LX, DEL_X), planted(LY, DEL_Y)
    xs = x[:DEL_X[0]] + x[DEL_X[0] + DEL_X[1]:]
    at = INS_X - DEL_X[1]
    ins = next(c for c in "ACGT" if c not in (xs[at - 1], xs[at]))
    xs = xs[:at] + ins + xs[at:]
    ys = y[:DEL_Y[0]] + y[DEL_Y[0] + DEL_Y[1]:]
    query = rand(F1, "AT") + x + rand(F2, "AT") + y + rand(F3, "AT")
    subject = rand(G1, "CG") + xs + rand(G2, "CG") + revcomp(ys) + rand(G3, "CG")
    return query, subject, x, y


def score_of(n, gaps):
    """Raw score of n letters aligned with matches only, plus gap runs."""
    return 5 * n - sum(16 + 4 * (k - 1) for k in gaps)


def lines(err):
    lam, k = summary_value(err, "lambda"), summary_value(err, "K     ")
    bits = lambda s: (lam * s - math.log(k)) / math.log(2)
    # Forward: blocks X[:300] and X[303:] on the query; the subject's extra
    # letter splits no block.
    fx = bits(score_of(LX - DEL_X[1], [DEL_X[1], 1]))
    fy = bits(score_of(LY - DEL_Y[1], [DEL_Y[1]]))
    out = []
    for start, length, cut, sstart, slen, strand, b in (
            (QX, LX, DEL_X, SX, SXLEN, "+", fx), (QY, LY, DEL_Y, SY, SYLEN, "-", fy)):
        i, n = cut
        score = 1000 if b >= 1000 else int(math.floor(b + 0.5))
        out.append("qchr\t%d\t%d\tschr:%d-%d\t%d\t%s\t%d\t%d\t0\t2\t%d,%d,\t0,%d," % (
            start, start + length, sstart, sstart + slen, score, strand, start, start + length,
            i, length - i - n, i + n))
    return out


def main():
    if sys.argv[1] == "gen":
        query, subject, _, _ = sequences()
        write_fasta(sys.argv[2] + "/query.fa", "qchr planted query", query)
        write_fasta(sys.argv[2] + "/subject.fa", "schr planted subject", subject)
    elif sys.argv[1] == "lines":
        for line in lines(open(sys.argv[2]).read()):
            print(line)
    elif sys.argv[1] == "letters":
        _, _, x, y = sequences()
        print(x[:DEL_X[0]] + x[sum(DEL_X):])
        print(revcomp(y[:DEL_Y[0]] + y[sum(DEL_Y):]))


main()
