#!/usr/bin/env python3
"""Partly overlapping placements for the -B one cases (fixed seed, stdlib only).

  onetoone_plant.py DIR    write DIR/contigs.fa and DIR/genome.fa

genome "chr" = G A B G rc(B' C') G X Y G Z G, G flanks of C and G letters
only, ' one transition in twelve.
contig "q1" = A B C: its A B lie on the genome forwards, its B C (less
alike) backwards, so the two alignments share the letters of B on q1.
contig "q2" = Y'' G Z'' ('' one transition in fifteen): it lies on the
genome's Y G Z, whose Y also holds q3 = X Y, better: they share the
letters of Y on the genome.
"""
import random
import sys

from plant_lib import mutate, revcomp, write

rng = random.Random(20270105)
rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))
a, b, c, x, y, z = (rand(400, "ACGT") for _ in range(6))
g = lambda: rand(30, "CG")
flank = g()
write(sys.argv[1] + "/genome.fa",
      [("chr", g() + a + b + g() + revcomp(mutate(b + c, 12)) + g() + x + y + flank + z + g())])
write(sys.argv[1] + "/contigs.fa",
      [("q1", a + b + c), ("q2", mutate(y + flank + z, 15)), ("q3", x + y)])
