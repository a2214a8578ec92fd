#!/usr/bin/env python3
"""Counts the alignments of a kelp run whose aligned pairs of letters are all
aligned pairs of alignments ranked before them: same strand and pair of
chunks, a higher bit score, or the same bit score and earlier in the list.

  unique_check.py RUN.psl RUN.light     forms 5 and 3 of the same run

Prints the count, then one line per such alignment (its PSL line number).
"""
import sys


def pairs(c):
    sizes = [int(x) for x in c[18].rstrip(",").split(",")]
    qs = [int(x) for x in c[19].rstrip(",").split(",")]
    ts = [int(x) for x in c[20].rstrip(",").split(",")]
    out = set()
    for n, q, t in zip(sizes, qs, ts):
        out.update((q + k, t + k) for k in range(n))
    return out


def main(psl_path, light_path):
    rows = []
    with open(psl_path) as f:
        for line in f:
            if line.startswith("track"):
                continue
            c = line.rstrip("\n").split("\t")
            rows.append(((c[8], c[9], c[13]), pairs(c)))
    bits = []
    with open(light_path) as f:
        for line in f:
            if not line.startswith("#"):
                bits.append(float(line.split("\t")[7]))
    assert len(bits) == len(rows), "forms 3 and 5 list other alignments"
    found = []
    for i, (key, own) in enumerate(rows):
        union = set()
        for j, (other, theirs) in enumerate(rows):
            if j != i and other == key and (bits[j] > bits[i] or
                                            (bits[j] == bits[i] and j < i)):
                union |= theirs
        if own <= union:
            found.append(i + 1)
    print(len(found))
    for i in found:
        print("alignment %d" % i)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
