#!/usr/bin/env python3
"""Seeded read simulator: reads cut from a genome at random places and
strands, with errors, written as FASTQ (Phred+33).

Error model, per read base: with probability ERR an error, a substitution,
an insertion of a random base or a deletion of the next genome base, in the
proportions of --kinds (default 0.8,0.1,0.1 for short reads; long reads of
nanopore kind are closer to 0.4,0.3,0.3). Error positions are drawn as
geometric gaps, so a read costs a few calls per error, not one per base.
Quality characters follow the error rate (Phred -10 log10 ERR, +-3).
The read name carries its origin: r<k>_<chunk>_<start>_<strand>.

Usage: reads_sim.py GENOME(.xz) OUT.fq COUNT LENGTH ERR SEED [--kinds S,I,D]
random.Random(seed) is stable across Python 3 versions for the calls made
here, so a seed always gives the same file.
"""
import argparse
import lzma
import math
import random

COMPLEMENT = str.maketrans("ACGTacgtNn", "TGCAtgcaNn")


def read_genome(path):
    opener = lzma.open if path.endswith(".xz") else open
    chunks, name, seq = [], None, []
    with opener(path, "rt") as f:
        for line in f:
            if line.startswith(">"):
                if name is not None:
                    chunks.append((name, "".join(seq).upper()))
                name, seq = line[1:].split()[0], []
            else:
                seq.append(line.strip())
    if name is not None:
        chunks.append((name, "".join(seq).upper()))
    return chunks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("genome")
    ap.add_argument("out")
    ap.add_argument("count", type=int)
    ap.add_argument("length", type=int)
    ap.add_argument("err", type=float)
    ap.add_argument("seed", type=int)
    ap.add_argument("--kinds", default="0.8,0.1,0.1")
    a = ap.parse_args()
    sub, ins, _ = (float(x) for x in a.kinds.split(","))
    rng = random.Random(a.seed)
    chunks = [(n, s) for n, s in read_genome(a.genome) if len(s) > 2 * a.length]
    weights = [len(s) for _, s in chunks]
    log_keep = math.log(1.0 - a.err)
    phred = int(round(-10 * math.log10(a.err)))
    # qualities are slices of one random pool: a call per read, not per base
    pool = "".join(chr(33 + max(2, phred + rng.randint(-3, 3))) for _ in range(1 << 16))
    pool = pool * (2 + a.length // len(pool))
    with open(a.out, "w") as out:
        for k in range(a.count):
            ci = rng.choices(range(len(chunks)), weights)[0]
            name, g = chunks[ci]
            # enough genome for the deletions of the read
            span = int(a.length * (1 + 2 * a.err)) + 20
            start = rng.randrange(len(g) - span)
            src = g[start:start + span]
            reverse = rng.random() < 0.5
            if reverse:
                src = src.translate(COMPLEMENT)[::-1]
            read = []
            i = 0
            while len(read) < a.length and i < len(src):
                gap = int(math.log(1.0 - rng.random()) / log_keep)
                take = min(gap, a.length - len(read), len(src) - i)
                read.append(src[i:i + take])
                i += take
                if len(read) >= a.length or i >= len(src):
                    break
                r = rng.random()
                if r < sub:
                    read.append(rng.choice("ACGT".replace(src[i], "") or "ACGT"))
                    i += 1
                elif r < sub + ins:
                    read.append(rng.choice("ACGT"))
                else:
                    i += 1
            seq = "".join(read)[:a.length]
            at = rng.randrange(1 << 16)
            qual = pool[at:at + len(seq)]
            out.write("@r%d_%s_%d_%s\n%s\n+\n%s\n" % (k, name, start, "-" if reverse else "+",
                                                    seq, qual))


if __name__ == "__main__":
    main()
