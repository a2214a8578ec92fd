#!/usr/bin/env python3
"""Seeded generator of sequence pairs with planted homologies.

Each pair is a query and a subject made of uniform random background into
which the same set of ancestral regions is planted: the query receives the
ancestor unchanged, the subject a copy evolved under substitutions
(transitions twice as likely as transversions unless --transitions) and
indels, forward or reverse-complemented. The truth table lists every region with its interval
on both sequences, so a search can be scored by how many regions it finds.

Evolution model, per ancestral base:
  - with probability SUB the base is substituted: a transition with
    probability 2/3, one of the two transversions with 1/6 each;
  - with probability INDEL an indel event starts after it, half insertions
    of random bases, half deletions of the following bases; lengths are
    geometric with mean 1.5 (mostly single bases), capped at 10.
So INDEL is the rate of indel events per aligned position, the quantity a
diagonal random walk of one step per event models.

Usage: simulate.py OUTDIR SEED SUB INDEL [--background N] [--regions N]
       [--min-len N] [--max-len N] [--transitions P]
writes OUTDIR/query.fa, OUTDIR/subject.fa and OUTDIR/truth.tsv.
Only the standard library is used, and random.Random(seed) is stable across
Python 3 versions for the calls made here, so a seed always gives the same
files.
"""
import argparse
import os
import random

TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}
TRANSVERSIONS = {"A": "CT", "G": "CT", "C": "AG", "T": "AG"}
COMPLEMENT = str.maketrans("ACGT", "TGCA")
BASES = "ACGT"


def random_seq(rng, n):
    return "".join(rng.choice(BASES) for _ in range(n))


def indel_length(rng):
    # geometric on 1.. with success probability 2/3: mean 1.5
    n = 1
    while n < 10 and rng.random() >= 2.0 / 3.0:
        n += 1
    return n


def evolve(rng, anc, sub, indel, transitions=2.0 / 3.0):
    """Return the evolved copy and the counts of events applied."""
    out = []
    nsub = nins = ndel = 0
    i = 0
    n = len(anc)
    while i < n:
        b = anc[i]
        if rng.random() < sub:
            if rng.random() < transitions:
                b = TRANSITION[b]
            else:
                b = rng.choice(TRANSVERSIONS[b])
            nsub += 1
        out.append(b)
        i += 1
        if indel > 0 and rng.random() < indel:
            k = indel_length(rng)
            if rng.random() < 0.5:
                out.append(random_seq(rng, k))
                nins += k
            else:
                i += k  # skip the next k ancestral bases
                ndel += k
    return "".join(out), nsub, nins, ndel


def revcomp(s):
    return s.translate(COMPLEMENT)[::-1]


def assemble(rng, pieces, background):
    """Interleave pieces with random spacers; total spacer length = background.

    Returns the sequence and the 0-based start of every piece, in the order
    the pieces were given.
    """
    k = len(pieces)
    # k + 1 spacer lengths summing to background, from random cut points
    cuts = sorted(rng.randrange(background + 1) for _ in range(k))
    spacers = [b - a for a, b in zip([0] + cuts, cuts + [background])]
    order = list(range(k))
    rng.shuffle(order)
    seq = []
    pos = 0
    starts = [0] * k
    for slot, idx in enumerate(order):
        sp = random_seq(rng, spacers[slot])
        seq.append(sp)
        pos += len(sp)
        starts[idx] = pos
        seq.append(pieces[idx])
        pos += len(pieces[idx])
    seq.append(random_seq(rng, spacers[k]))
    return "".join(seq), starts


def write_fasta(path, name, seq):
    with open(path, "w") as f:
        f.write(">" + name + "\n")
        for i in range(0, len(seq), 70):
            f.write(seq[i:i + 70] + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("seed", type=int)
    ap.add_argument("sub", type=float, help="substitution rate, 0..1")
    ap.add_argument("indel", type=float, help="indel events per base, 0..1")
    ap.add_argument("--background", type=int, default=300000)
    ap.add_argument("--regions", type=int, default=50)
    ap.add_argument("--min-len", type=int, default=2000)
    ap.add_argument("--max-len", type=int, default=5000)
    ap.add_argument("--transitions", type=float, default=2.0 / 3.0,
                    help="share of substitutions that are transitions (1/3: all "
                    "three changes alike)")
    a = ap.parse_args()

    rng = random.Random(a.seed)
    ancestors = [random_seq(rng, rng.randint(a.min_len, a.max_len))
                 for _ in range(a.regions)]
    copies = []
    strands = []
    for j, anc in enumerate(ancestors):
        c, _, _, _ = evolve(rng, anc, a.sub, a.indel, a.transitions)
        rev = (j % 2 == 1)  # alternate so both strands are equally present
        copies.append(revcomp(c) if rev else c)
        strands.append("-" if rev else "+")
    query, qstarts = assemble(rng, ancestors, a.background)
    subject, sstarts = assemble(rng, copies, a.background)

    os.makedirs(a.outdir, exist_ok=True)
    write_fasta(os.path.join(a.outdir, "query.fa"), "simq", query)
    write_fasta(os.path.join(a.outdir, "subject.fa"), "sims", subject)
    with open(os.path.join(a.outdir, "truth.tsv"), "w") as f:
        f.write("#region\tqname\tqstart\tqend\tsname\tsstart\tsend\tstrand\n")
        for j in range(a.regions):
            f.write("%d\tsimq\t%d\t%d\tsims\t%d\t%d\t%s\n" % (
                j, qstarts[j], qstarts[j] + len(ancestors[j]),
                sstarts[j], sstarts[j] + len(copies[j]), strands[j]))


if __name__ == "__main__":
    main()
