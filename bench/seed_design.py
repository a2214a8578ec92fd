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

Design: for each key size (22 to 32 bits, by 2), random spaced patterns are
drawn (a few '@', first and last positions '#'); the set of 16 is built
greedily, each step adding the candidate that raises the set's
sensitivity most at the design point (300 columns, 30 % substitutions,
8 % indels: short distant homology, where heavy seeds lose most).
Then, for each grid point of -m and -i, the smallest number of the set's
first seeds whose sensitivity at 300 and 1000 columns is at least the
default pair's (less 2 %, about the simulation's noise) is stored, with
the sensitivities of those seeds; where 16 seeds do not reach it, 0 and
the sensitivities of all 16. -p auto weighs the sets that reach by their
modelled processor time (src/index/autoseeds.cpp).
Shorter alignments are mostly below the score threshold of a search space
large enough for -p auto to leave the default seeds.
With --palindromes every candidate reads the same from both ends: the two
strands of a query chunk then share one key index (the reverse strand reads
it through the mirrored keys), half the index memory and build time of
-p auto.

Usage: seed_design.py [--samples N] [--candidates N] [--palindromes] [--jobs N] > autoseeds_sets.h
       seed_design.py --report  (sensitivity table of the stored sets)
Only the standard library; random.Random(seed) is stable across versions
for the calls made here.
"""
import argparse
import multiprocessing
import random
import sys

TS = 0.5          # transitions share of substitutions
DEFAULT = ["###-#@-##@##", "###--#-#--#-###"]
BITS = [22, 24, 26, 28, 30, 32]
MAX_SEEDS = 16
# Design points (substitutions, indels) at 300 columns: short distant
# homology, where heavy seeds lose most. Adding nearer pairs (20 %/4 %,
# 15 %/2 %) made the light sets need more seeds at the default rates and
# the heavy ones none fewer at the near rates.
DESIGN = [(0.30, 0.08)]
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
    alns = []
    for k, (sub, indel) in enumerate(DESIGN):
        alns += simulate(random.Random(1000 + bits + 97 * k), samples // len(DESIGN), 300, sub, indel)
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


def grid_point(task):
    """The seeds each set needs at one grid point, and the sensitivity at
    every length of the prefix taken (the whole set when none reaches) and
    of the default pair."""
    sets, samples, mi, ii = task
    m, i = GRID_M[mi], GRID_I[ii]
    alns = simulate(random.Random(7 * mi + 100 * ii), samples, max(LENGTHS), m / 100.0, i / 100.0)
    ref = {n: sensitivity(DEFAULT, alns, n) for n in LENGTHS}
    out = {"default": [ref[n] for n in LENGTHS]}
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
        out[b] = (need, [bin(cov[n]).count("1") / samples for n in LENGTHS])
    return (mi, ii), out


def counts_table(sets, samples, jobs):
    tasks = [(sets, samples, mi, ii) for mi in range(len(GRID_M)) for ii in range(len(GRID_I))]
    if jobs > 1:
        with multiprocessing.Pool(jobs) as pool:
            return dict(pool.map(grid_point, tasks))
    return dict(map(grid_point, tasks))


def emit(sets, table, args):
    print("// Generated by bench/seed_design.py --samples %d --candidates %d%s%s: do not edit."
          % (args.samples, args.candidates, "" if args.seed == "20" else " --seed " + args.seed,
             " --palindromes" if args.palindromes else ""))
    print("// Heavy seed sets of -p auto, seeds in greedy design order, and for each")
    print("// grid point of -m and -i the number of first seeds whose sensitivity")
    print("// matches the default pair's at every length (0: the whole set does not),")
    print("// with the modelled sensitivities of those seeds and of the default pair.")
    print("#pragma once")
    print("#include <cstdint>\n")
    print("// Share of substitutions that are transitions, in the model.")
    print("constexpr double kAutoTransitionShare = %g;" % TS)
    print("// A set reaches the default pair when it falls short by at most this.")
    print("constexpr double kAutoSensitivityTolerance = %g;" % TOLERANCE)
    print("constexpr int32_t kAutoSetCount = %d;" % len(BITS))
    print("constexpr int32_t kAutoSetSeeds = %d;" % MAX_SEEDS)
    print("constexpr int32_t kAutoSetBits[kAutoSetCount] = {%s};" % ", ".join(map(str, BITS)))
    print("constexpr int32_t kAutoGridM[%d] = {%s};" % (len(GRID_M), ", ".join(map(str, GRID_M))))
    print("constexpr int32_t kAutoGridI[%d] = {%s};" % (len(GRID_I), ", ".join(map(str, GRID_I))))
    print("// Alignment lengths (columns) of the model.")
    print("constexpr int32_t kAutoLengths[%d] = {%s};" % (len(LENGTHS), ", ".join(map(str, LENGTHS))))
    print("inline const char* const kAutoSets[kAutoSetCount][kAutoSetSeeds] = {")
    for b in BITS:
        print("    {" + ",\n     ".join('"%s"' % p for p in sets[b]) + "},")
    print("};")
    print("// [set][m][i]")
    print("constexpr int8_t kAutoSetNeed[kAutoSetCount][%d][%d] = {" % (len(GRID_M), len(GRID_I)))
    for b in BITS:
        rows = []
        for mi in range(len(GRID_M)):
            rows.append("{" + ", ".join(str(table[(mi, ii)][b][0]) for ii in range(len(GRID_I))) + "}")
        print("    {" + ", ".join(rows) + "},")
    print("};")

    def sens(v):
        return "{" + ", ".join("%.3f" % x for x in v) + "}"

    print("// [m][i][length]")
    print("constexpr double kAutoDefaultSensitivity[%d][%d][%d] = {"
          % (len(GRID_M), len(GRID_I), len(LENGTHS)))
    for mi in range(len(GRID_M)):
        print("    {" + ", ".join(sens(table[(mi, ii)]["default"]) for ii in range(len(GRID_I))) + "},")
    print("};")
    print("// [set][m][i][length], of the seeds kAutoSetNeed takes (all when 0)")
    print("constexpr double kAutoSetSensitivity[kAutoSetCount][%d][%d][%d] = {"
          % (len(GRID_M), len(GRID_I), len(LENGTHS)))
    for b in BITS:
        print("    {")
        for mi in range(len(GRID_M)):
            print("        {" + ", ".join(sens(table[(mi, ii)][b][1]) for ii in range(len(GRID_I))) + "},")
        print("    },")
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
    ap.add_argument("--jobs", type=int, default=1, help="processes for the grid (same output)")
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
    todo = [b for b in BITS if b not in sets]
    if per_size and args.jobs > 1:
        # One generator per key size: the sizes are independent.
        tasks = [(random.Random(1000 * seeds.get(b, 20) + b), b, args.samples, args.candidates,
                  args.palindromes) for b in todo]
        with multiprocessing.Pool(args.jobs) as pool:
            sets.update(zip(todo, pool.starmap(design, tasks)))
    for b in todo:
        if b not in sets:
            if per_size:
                rng = random.Random(1000 * seeds.get(b, 20) + b)
            sets[b] = design(rng, b, args.samples, args.candidates, args.palindromes)
            print("designed %d bits" % b, file=sys.stderr)
    table = counts_table(sets, args.samples // 2, args.jobs)
    emit(sets, table, args)


if __name__ == "__main__":
    main()
