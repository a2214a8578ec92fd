#!/usr/bin/env python3
"""Designs the heavy seed sets of -p auto and the table of how many of their
seeds keep the sensitivity of the default pair, and prints them as the C++
constants of src/index/autoseeds_sets.h.

Sensitivity model (the one the chaining tolerances use too): an alignment of
n columns whose columns are independent; a column is broken by an indel
with probability INDEL (no seed window may cover it), otherwise it is a
match with probability 1 - SUB, a transition with probability SUB * TS and
a transversion otherwise. '#' needs a match, '@' a match or a transition,
'-' any unbroken column. The sensitivity of a seed set at (n, SUB, INDEL) is
the probability that some seed of the set hits somewhere in the n columns.
Estimated by simulation with a fixed seed: every set is measured on the
same simulated alignments, so comparisons between sets carry little noise.

Design: for each key size (22, 24, 26, 28 bits), random spaced patterns are
drawn (a few '@', first and last positions '#'); the set is built greedily,
each step adding the candidate that raises the set's sensitivity most at
the design point (300 columns, 30 % substitutions, 8 % indels: short
distant homology, where heavy seeds lose most). Then, for each grid point
of -m and -i, the smallest number of the set's first seeds whose
sensitivity at 300 and 1000 columns is at least the default pair's (less
2 %, about the simulation's noise) is stored; where 8 seeds do not reach
it, 0 (-p auto then takes all 8 and says that they fall short): more
seeds would add an index of the query per seed and strand.
Shorter alignments are mostly below the score threshold of a search space
large enough for -p auto to leave the default seeds.
With --palindromes every candidate reads the same from both ends: the two
strands of a query chunk then share one key index (the reverse strand reads
it through the mirrored keys), half the index memory and build time of
-p auto.

Usage: seed_design.py [--samples N] [--candidates N] [--palindromes] > autoseeds_sets.h
       seed_design.py --report  (sensitivity table of the stored sets)
Only the standard library; random.Random(seed) is stable across versions
for the calls made here.
"""
import argparse
import random
import sys

TS = 0.5          # transitions share of substitutions
DEFAULT = ["###-#@-##@##", "###--#-#--#-###"]
BITS = [22, 24, 26, 28]
MAX_SEEDS = 8
GRID_M = [5, 10, 15, 20, 25, 30, 35, 40, 45, 50]
GRID_I = [0, 4, 8, 12, 16]
LENGTHS = [300, 1000]
TOLERANCE = 0.02
HAND = ["###-#@-##@##-###", "###--#-#--#-###-###", "##@-#-##--#@-#####",
        "#@#--##-#-#@--#####", "##-#@--###-#-#@###", "#-##@-#--##-@#####"]


def bits_of(p):
    return sum(2 if c == "#" else 1 if c == "@" else 0 for c in p)


def simulate(rng, samples, n, sub, indel):
    """Alignments as bit masks: M (match), T (match or transition), G (no indel)."""
    out = []
    for _ in range(samples):
        m = t = g = 0
        for j in range(n):
            r = rng.random()
            if r < indel:
                continue
            g |= 1 << j
            r = rng.random()
            if r >= sub:
                m |= 1 << j
                t |= 1 << j
            elif r < sub * TS:
                t |= 1 << j
        out.append((m, t, g))
    return out


def hit_vector(p, alns, n):
    """Bit s set when the seed hits alignment s within its first n columns."""
    v = 0
    span = len(p)
    if span > n:
        return 0
    mask = (1 << (n - span + 1)) - 1
    for s, aln in enumerate(alns):
        m, t, g = aln
        acc = mask
        for k, c in enumerate(p):
            if c == "#":
                acc &= m >> k
            elif c == "@":
                acc &= t >> k
            else:
                acc &= g >> k
            if not acc:
                break
        if acc:
            v |= 1 << s
    return v


def random_pattern(rng, bits):
    while True:
        at = rng.choice([0, 1, 2, 2, 3, 4])
        if (bits - at) % 2:
            at += 1
        hashes = (bits - at) // 2
        care = hashes + at
        jokers = rng.randint(care // 3, (care * 3) // 4)
        inner = ["#"] * (hashes - 2) + ["@"] * at + ["-"] * jokers
        rng.shuffle(inner)
        p = "#" + "".join(inner) + "#"
        if "--" * 3 not in p and bits_of(p) == bits:
            return p


def random_palindrome(rng, bits):
    """A pattern equal to its reverse: a half, a middle position or none, the
    half mirrored."""
    while True:
        middle = rng.choice(["", "", "-", "#", "@"])
        rest = bits - bits_of(middle)
        if rest % 2:
            continue
        half_bits = rest // 2
        at = rng.choice([0, 1, 1, 2])
        if (half_bits - at) % 2:
            at += 1
        hashes = (half_bits - at) // 2
        if hashes < 1:
            continue
        care = hashes + at
        jokers = rng.randint(care // 3, (care * 3) // 4)
        inner = ["#"] * (hashes - 1) + ["@"] * at + ["-"] * jokers
        rng.shuffle(inner)
        half = "#" + "".join(inner)
        p = half + middle + half[::-1]
        if "--" * 3 not in p and bits_of(p) == bits:
            return p


def design(rng, bits, samples, candidates, palindromes=False):
    alns = simulate(random.Random(1000 + bits), samples, 300, 0.30, 0.08)
    pool = set()
    if bits == 24 and not palindromes:
        pool.update(HAND)
    while len(pool) < candidates:
        pool.add(random_palindrome(rng, bits) if palindromes else random_pattern(rng, bits))
    pool = sorted(pool)
    vec = {p: hit_vector(p, alns, 300) for p in pool}
    chosen, cover = [], 0
    while len(chosen) < MAX_SEEDS:
        best = max(pool, key=lambda p: (bin(cover | vec[p]).count("1"), p))
        chosen.append(best)
        cover |= vec[best]
        pool.remove(best)
    return chosen


def sensitivity(patterns, alns, n):
    v = 0
    for p in patterns:
        v |= hit_vector(p, alns, n)
    return bin(v).count("1") / len(alns)


def counts_table(sets, samples):
    table = {}
    for mi, m in enumerate(GRID_M):
        for ii, i in enumerate(GRID_I):
            alns = simulate(random.Random(7 * mi + 100 * ii), samples, max(LENGTHS),
                            m / 100.0, i / 100.0)
            ref = {n: sensitivity(DEFAULT, alns, n) for n in LENGTHS}
            for b, patterns in sets.items():
                vecs = {n: [hit_vector(p, alns, n) for p in patterns] for n in LENGTHS}
                need = 0  # not reached by the whole set
                cov = {n: 0 for n in LENGTHS}
                for k in range(1, MAX_SEEDS + 1):
                    ok = True
                    for n in LENGTHS:
                        cov[n] |= vecs[n][k - 1]
                        if bin(cov[n]).count("1") / samples < ref[n] - TOLERANCE:
                            ok = False
                    if ok:
                        need = k
                        break
                table[(b, mi, ii)] = need
    return table


def emit(sets, table, args):
    print("// Generated by bench/seed_design.py --samples %d --candidates %d%s%s: do not edit."
          % (args.samples, args.candidates, "" if args.seed == "20" else " --seed " + args.seed,
             " --palindromes" if args.palindromes else ""))
    print("// Heavy seed sets of -p auto, seeds in greedy design order, and for each")
    print("// grid point of -m and -i the number of first seeds whose sensitivity")
    print("// matches the default pair's (0: the whole set does not).")
    print("#pragma once")
    print("#include <cstdint>\n")
    print("// Share of substitutions that are transitions, in the model.")
    print("constexpr double kAutoTransitionShare = %g;" % TS)
    print("constexpr int32_t kAutoSetCount = %d;" % len(BITS))
    print("constexpr int32_t kAutoSetSeeds = %d;" % MAX_SEEDS)
    print("constexpr int32_t kAutoSetBits[kAutoSetCount] = {%s};" % ", ".join(map(str, BITS)))
    print("constexpr int32_t kAutoGridM[%d] = {%s};" % (len(GRID_M), ", ".join(map(str, GRID_M))))
    print("constexpr int32_t kAutoGridI[%d] = {%s};" % (len(GRID_I), ", ".join(map(str, GRID_I))))
    print("inline const char* const kAutoSets[kAutoSetCount][kAutoSetSeeds] = {")
    for b in BITS:
        print("    {" + ",\n     ".join('"%s"' % p for p in sets[b]) + "},")
    print("};")
    print("// [set][m][i]")
    print("constexpr int8_t kAutoSetNeed[kAutoSetCount][%d][%d] = {" % (len(GRID_M), len(GRID_I)))
    for b in BITS:
        rows = []
        for mi in range(len(GRID_M)):
            rows.append("{" + ", ".join(str(table[(b, mi, ii)]) for ii in range(len(GRID_I))) + "}")
        print("    {" + ", ".join(rows) + "},")
    print("};")


def read_sets(path):
    text = open(path).read()
    per = int(text.split("kAutoSetSeeds = ")[1].split(";")[0])
    body = text.split("kAutoSets[kAutoSetCount][kAutoSetSeeds] = {")[1].split("};")[0]
    pats = [p for p in body.split('"')[1::2]]
    return {b: pats[k * per:(k + 1) * per] for k, b in enumerate(BITS)}


def report(path, samples):
    """Sensitivity of the default pair and of the stored sets with the counts
    -p auto takes, markdown rows."""
    sets = read_sets(path)
    print("| substitutions | indels | length | default pair | " +
          " | ".join("%d bits (seeds)" % b for b in BITS) + " |")
    print("|---|---|---|---|" + "---|" * len(BITS))
    text = open(path).read()
    for m in [15, 25, 30]:
        for i in [8]:
            alns = simulate(random.Random(4242 + m), samples, 1000, m / 100.0, i / 100.0)
            mi = min(range(len(GRID_M)), key=lambda k: (GRID_M[k] < m, GRID_M[k] - m))
            ii = GRID_I.index(i)
            for n in [50, 100, 200, 400, 1000]:
                row = ["%d %%" % m, "%d %%" % i, str(n), "%.3f" % sensitivity(DEFAULT, alns, n)]
                for b in BITS:
                    k = need_from_header(text, BITS.index(b), mi, ii) or MAX_SEEDS
                    row.append("%.3f (%d)" % (sensitivity(sets[b][:k], alns, n), k))
                print("| " + " | ".join(row) + " |")


def need_from_header(text, s, mi, ii):
    body = text.split("kAutoSetNeed")[1].split("= {", 1)[1]
    nums = [int(x) for x in body.replace("{", " ").replace("}", " ").replace(",", " ").split()
            if x.lstrip("-").isdigit()]
    return nums[(s * len(GRID_M) + mi) * len(GRID_I) + ii]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--samples", type=int, default=3000)
    ap.add_argument("--candidates", type=int, default=400)
    ap.add_argument("--report", metavar="HEADER")
    ap.add_argument("--sets", metavar="HEADER", help="keep the sets of HEADER, redo the counts")
    ap.add_argument("--seed", default="20",
                    help="of the candidates' generator: N for one generator over the key sizes "
                    "in turn, or BITS:N,... for one per key size (the others 20)")
    ap.add_argument("--palindromes", action="store_true",
                    help="candidates that read the same from both ends")
    args = ap.parse_args()
    if args.report:
        report(args.report, args.samples)
        return
    per_size = ":" in args.seed
    seeds = dict((int(b), int(n)) for b, n in (x.split(":") for x in args.seed.split(","))) \
        if per_size else {}
    rng = random.Random(int(args.seed) if not per_size else 20)
    sets = {}
    if args.sets:
        sets = {b: p[:MAX_SEEDS] for b, p in read_sets(args.sets).items()}
    for b in BITS:
        if b not in sets:
            if per_size:
                rng = random.Random(1000 * seeds.get(b, 20) + b)
            sets[b] = design(rng, b, args.samples, args.candidates, args.palindromes)
            print("designed %d bits" % b, file=sys.stderr)
    table = counts_table(sets, args.samples // 2)
    emit(sets, table, args)


if __name__ == "__main__":
    main()
