#!/usr/bin/env python3
"""Letters in two alignments, and coverage, from a MAF file of kelp (-d 7).

  onetoone_check.py FILE.maf

Prints two lines, subject then query: "<letters in two or more alignments>
<letters in at least one> <letters of the sequences aligned>", on the
forward strand of each sequence, sequences counted once each.
"""
import sys
from collections import defaultdict


def main(path):
    rows = [defaultdict(list), defaultdict(list)]  # per side: name -> [(start, end)]
    sizes = [{}, {}]
    side = 0
    with open(path) as f:
        for line in f:
            if line.startswith("a"):
                side = 0
            elif line.startswith("s"):
                _, name, start, size, strand, src, _ = line.split()
                start, size, src = int(start), int(size), int(src)
                if strand == "-":
                    start = src - start - size
                rows[side][name].append((start, start + size))
                sizes[side][name] = src
                side += 1
    for k in (0, 1):
        twice = once = 0
        for spans in rows[k].values():
            events = sorted([(a, 1) for a, _ in spans] + [(b, -1) for _, b in spans])
            depth, last = 0, 0
            for x, d in events:
                if depth >= 1:
                    once += x - last
                if depth >= 2:
                    twice += x - last
                depth += d
                last = x
        print(twice, once, sum(sizes[k].values()))


main(sys.argv[1])
