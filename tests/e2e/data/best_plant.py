#!/usr/bin/env python3
"""Contigs with several placements for the -B cases (fixed seed, stdlib only).

  best_plant.py DIR    write DIR/contigs.fa and DIR/genome.fa

genome "chr" = G X G Z G rc(Z') G, the G flanks only C and G letters.
contig "c1" is X; "c2" the reverse complement of X with one substitution in
twenty; "c3" is Z. Z' is Z with one substitution in twelve. So c1 and c2
share their placement on the genome (different contigs: both kept with -B
query, only c1 with -B both), and c3 has two placements (only Z kept).
"""
import random
import sys

rng = random.Random(20261225)
rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}
TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}


def revcomp(s):
    return "".join(COMPLEMENT[c] for c in reversed(s))


def mutate(s, every):
    return "".join(TRANSITION[c] if i % every == every // 2 else c for i, c in enumerate(s))


def write(path, records):
    with open(path, "w") as f:
        for name, seq in records:
            f.write(">%s\n" % name)
            for i in range(0, len(seq), 60):
                f.write(seq[i:i + 60] + "\n")


x, z = rand(700, "ACGT"), rand(500, "ACGT")
g = lambda: rand(30, "CG")
write(sys.argv[1] + "/genome.fa", [("chr", g() + x + g() + z + g() + revcomp(mutate(z, 12)) + g())])
write(sys.argv[1] + "/contigs.fa", [("c1", x), ("c2", revcomp(mutate(x, 20))), ("c3", z)])
