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

from plant_lib import mutate, revcomp, write

rng = random.Random(20261225)
rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))
x, z = rand(700, "ACGT"), rand(500, "ACGT")
g = lambda: rand(30, "CG")
write(sys.argv[1] + "/genome.fa", [("chr", g() + x + g() + z + g() + revcomp(mutate(z, 12)) + g())])
write(sys.argv[1] + "/contigs.fa", [("c1", x), ("c2", revcomp(mutate(x, 20))), ("c3", z)])
