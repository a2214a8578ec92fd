#!/usr/bin/env python3
"""Fixture of the tandem-repeat mask cases, written into DIR: query.fa and
subject.fa (one chunk each) share, in this order, a unique stretch, a
unique stretch in lower case in the query only, a tandem repeat of period
7, and a tandem repeat of period 11 between two unique stretches; random
letters apart from those. Fixed seed.
  tandem_plant.py DIR"""
import os
import random
import sys

rng = random.Random(21)


def rnd(n):
    return "".join(rng.choice("ACGT") for _ in range(n))


def rep(period, n):
    unit = rnd(period)
    return (unit * (n // period + 1))[:n]


shared, lower = rnd(600), rnd(600)
tandem = rep(7, 300)
through = rnd(400) + rep(11, 200) + rnd(400)
query = [rnd(2000), shared, rnd(2000), lower.lower(), rnd(2000), tandem, rnd(2000), through, rnd(2000)]
subject = [rnd(1500), shared, rnd(1500), lower, rnd(1500), tandem, rnd(1500), through, rnd(1500)]
for name, parts in (("query", query), ("subject", subject)):
    letters = "".join(parts)
    with open(os.path.join(sys.argv[1], name + ".fa"), "w") as f:
        f.write(">" + name + "\n")
        for i in range(0, len(letters), 70):
            f.write(letters[i:i + 70] + "\n")
