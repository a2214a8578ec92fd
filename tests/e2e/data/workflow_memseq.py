#!/usr/bin/env python3
"""Writes a pair whose search keeps the hit buffers full, with a fixed seed:
subject.fa  one chunk of 2.2 Mb of random sequence carrying 150 mutated
            copies of a 3 kb repeat;
query.fa    eight chunks of 80 kb, each with sixteen mutated copies of it.
Every query copy meets every subject copy: millions of seed hits in dense
stretches. Usage: workflow_memseq.py OUTDIR [SEED]"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, mutate, random_seq, write  # noqa: E402


def carrying(g, length, repeat, copies):
    gap = (length - copies * len(repeat)) // copies
    parts = []
    for _ in range(copies):
        parts.append(random_seq(g, gap))
        parts.append(mutate(g, repeat, subst=2, indel=0))
    return "".join(parts)


def main():
    out = sys.argv[1]
    g = Lcg(int(sys.argv[2]) if len(sys.argv) > 2 else 20261225)
    os.makedirs(out, exist_ok=True)
    repeat = random_seq(g, 3000)
    write(os.path.join(out, "subject.fa"), [("s", carrying(g, 2200000, repeat, 150))])
    write(os.path.join(out, "query.fa"),
          [("q%d" % i, carrying(g, 80000, repeat, 16)) for i in range(8)])


if __name__ == "__main__":
    main()
