#!/usr/bin/env python3
"""Cut a genome into contigs, as a draft assembly, with a fixed seed.

  cut.py GENOME OUT COUNT MIN MAX SEED

Lengths are drawn uniformly in [MIN, MAX]. When COUNT pieces of those
lengths can cover the genome they partition it: consecutive pieces, their
lengths scaled to add up to the genome (each kept within [MIN, MAX]).
Otherwise they are spread along it in order, with random gaps between them.
Only the first sequence of GENOME is cut; names are >contig_<i>_<start>.
"""
import random
import sys


def read_first(path):
    parts = []
    with open(path) as f:
        header = f.readline()
        if not header.startswith(">"):
            raise SystemExit("not a FASTA file: " + path)
        for line in f:
            if line.startswith(">"):
                break
            parts.append(line.strip())
    return "".join(parts)


def pieces(n_letters, count, lo, hi, rng):
    lengths = [rng.randint(lo, hi) for _ in range(count)]
    total = sum(lengths)
    if total >= n_letters:
        # a partition: scale, clamp, give the rounding rest to the last ones
        scaled = [min(hi, max(lo, x * n_letters // total)) for x in lengths]
        rest = n_letters - sum(scaled)
        i = count - 1
        while rest != 0 and i >= 0:
            step = max(min(rest, hi - scaled[i]), lo - scaled[i])
            scaled[i] += step
            rest -= step
            i -= 1
        starts, at = [], 0
        for x in scaled:
            starts.append(at)
            at += x
        return list(zip(starts, scaled))
    gaps = [rng.random() for _ in range(count + 1)]
    free = n_letters - total
    scale = free / sum(gaps)
    res, at = [], 0
    for i, x in enumerate(lengths):
        at += int(gaps[i] * scale)
        res.append((at, x))
        at += x
    return res


def main():
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    genome, out, count, lo, hi, seed = sys.argv[1:]
    seq = read_first(genome)
    rng = random.Random(int(seed))
    with open(out, "w") as f:
        for i, (start, length) in enumerate(pieces(len(seq), int(count), int(lo),
                                                   int(hi), rng)):
            f.write(">contig_%d_%d\n" % (i + 1, start))
            piece = seq[start:start + length]
            for j in range(0, len(piece), 80):
                f.write(piece[j:j + 80] + "\n")


if __name__ == "__main__":
    main()
