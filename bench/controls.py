#!/usr/bin/env python3
"""Controls without homology for the specificity measures.

  controls.py reverse IN.fa OUT.fa         every chunk written backwards (not
                                           complemented): composition and
                                           repeats stay, biology goes
  controls.py dishuffle SEED IN.fa OUT.fa  every chunk shuffled with its
                                           dinucleotide counts kept (the
                                           Euler-path method of Altschul and
                                           Erickson, 1985), fixed seed

Chunk names get the suffix "_reversed" or "_shuffled".
"""
import random
import sys


def read_fasta(path):
    name, parts = None, []
    with open(path) as f:
        for line in f:
            if line.startswith(">"):
                if name is not None:
                    yield name, "".join(parts)
                name, parts = line[1:].split()[0], []
            else:
                parts.append(line.strip())
    if name is not None:
        yield name, "".join(parts)


def write_fasta(f, name, seq):
    f.write(">%s\n" % name)
    for i in range(0, len(seq), 80):
        f.write(seq[i:i + 80] + "\n")


def dishuffle(seq, rng):
    """A random sequence with the same first letter and the same count of
    every pair of adjacent letters (so the same last letter too)."""
    if len(seq) < 3:
        return seq
    edges = {}
    for a, b in zip(seq, seq[1:]):
        edges.setdefault(a, []).append(b)
    last = seq[-1]
    # Last exits: one edge per letter but the final one, forming a tree that
    # leads to the final letter, drawn until it is one.
    while True:
        exit_of = {u: rng.choice(out) for u, out in edges.items() if u != last}
        ok = True
        for u in exit_of:
            seen = set()
            while u != last:
                if u in seen:
                    ok = False
                    break
                seen.add(u)
                u = exit_of.get(u, last) if u in exit_of else last
            if not ok:
                break
        if ok:
            break
    for u, out in edges.items():
        if u in exit_of:
            out.remove(exit_of[u])
            rng.shuffle(out)
            out.append(exit_of[u])
        else:
            rng.shuffle(out)
    pos = {u: 0 for u in edges}
    res = [seq[0]]
    u = seq[0]
    for _ in range(len(seq) - 1):
        v = edges[u][pos[u]]
        pos[u] += 1
        res.append(v)
        u = v
    return "".join(res)


def main():
    mode = sys.argv[1]
    if mode == "reverse":
        src, dst = sys.argv[2], sys.argv[3]
        with open(dst, "w") as f:
            for name, seq in read_fasta(src):
                write_fasta(f, name + "_reversed", seq[::-1])
    elif mode == "dishuffle":
        rng = random.Random(int(sys.argv[2]))
        src, dst = sys.argv[3], sys.argv[4]
        with open(dst, "w") as f:
            for name, seq in read_fasta(src):
                write_fasta(f, name + "_shuffled", dishuffle(seq, rng))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
