#!/usr/bin/env python3
"""A planted pair with known differences for the -d 12 cases (fixed seed,
stdlib only).

  comparison_plant.py DIR    write DIR/first.fa and DIR/second.fa

first "a" = P1 g P2 g P3 g P4, second "x" = t P3' t P1' t rc(P2') t and
"y" = t P4' t, segments of 800 letters, g 30 letters of C and G only, t 30
of A and T only (so no alignment reaches past a segment). Each P' has a
transition at 25, 75, ..., 775 (16) and a transversion at 100, 300, 500,
700 (4); P1' lacks P1's letters 400-402, P3' has 2 letters more after
P3's letter 409.

Truth: 4 one-to-one alignments, 3202 columns of which 3117 matches
(97.35 %), 80 substitutions (64 transitions, 16 transversions); an indel
of 3 first-file letters and one of 2 second-file letters. Along "a":
P1-P2 and P2-P3 change strand (2 inversions), P3-P4 changes chunk (1
translocation); along "x": P3' before P1' on the same strand though P3
follows P1 on "a" (1 relocation), P1'-rc(P2') changes strand (1
inversion).
"""
import random
import sys

from plant_lib import revcomp, write

rng = random.Random(20270106)
rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))
TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}
TRANSVERSION = {"A": "C", "C": "A", "G": "T", "T": "G"}


def mutate(s):
    out = list(s)
    for i in range(25, len(s), 50):
        out[i] = TRANSITION[s[i]]
    for i in range(100, len(s), 200):
        out[i] = TRANSVERSION[s[i]]
    return "".join(out)


p1, p2, p3, p4 = (rand(800, "ACGT") for _ in range(4))
g = lambda: rand(30, "CG")
t = lambda: rand(30, "AT")
m1 = mutate(p1)
m1 = m1[:400] + m1[403:]
m3 = mutate(p3)
m3 = m3[:410] + rand(2, "ACGT") + m3[410:]
write(sys.argv[1] + "/first.fa", [("a", p1 + g() + p2 + g() + p3 + g() + p4)])
write(sys.argv[1] + "/second.fa",
      [("x", t() + m3 + t() + m1 + t() + revcomp(mutate(p2)) + t()), ("y", t() + mutate(p4) + t())])
