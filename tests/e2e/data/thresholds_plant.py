#!/usr/bin/env python3
"""Two planted alignments of known identity and length (fixed seed, stdlib only).

  thresholds_plant.py DIR    write DIR/query.fa and DIR/subject.fa

query "a" (200 letters) lies in the subject with a transition every 20
letters (10 of 200: 95 % identity, 200 columns), query "b" (300 letters)
with one every 10 (30 of 300: 90 %, 300 columns); no substitution near an
end, so each alignment spans its whole query.
"""
import random
import sys

from plant_lib import mutate, write

rng = random.Random(20270104)
rand = lambda n: "".join(rng.choice("ACGT") for _ in range(n))
a, b = rand(200), rand(300)
write(sys.argv[1] + "/query.fa", [("a", a), ("b", b)])
write(sys.argv[1] + "/subject.fa", [("s", rand(100) + mutate(a, 20) + rand(100) + mutate(b, 10) + rand(100))])
