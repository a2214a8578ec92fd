#!/usr/bin/env python3
"""Planted homologies for the search tests (fixed seed, stdlib only).

  search_plant.py pair DIR          write DIR/query.fa and DIR/subject.fa
  search_plant.py self DIR          write DIR/self.fa
  search_plant.py check-pair OUT    light tabular results (-d 3) of the pair
  search_plant.py check-self T OUT  light tabular results of the self run
                                    made with -T T
  search_plant.py counters ERR [c1] the summary counters the search fills are
                                    non-zero on both strands ("c1": also the
                                    single-hit lines of -c 1)

Pair design.  Query "q" = B1 R B2 with R 3000 random letters at [2000, 5000).
Subject "s" = C1 R1 C2 rc(R2) C3: R1 and R2 are two independent copies of R
with 15 % substitutions and six short indels (1 to 3 letters), R1 at
[3000, ...) on the forward strand and R2 reverse-complemented after a spacer
of 14000 letters, so that the chains of R1 are closed and handed over at
subject position 16384 while those of R2 wait for the end of the chunk.
The backgrounds are independent random letters.

Self design.  One chunk of 12000 random letters with a copy of [1000, 1600)
at [4000, 4600) (5 % substitutions), a tandem copy of [7000, 7200) right
after it at [7200, 7400), and the reverse complement of [9000, 9400) at
[10500, 10900).
"""
import random
import re
import sys

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}


def rnd(rng, n):
    return "".join(rng.choice("ACGT") for _ in range(n))


def rc(s):
    return "".join(COMPLEMENT[c] for c in reversed(s))


def mutate(rng, s, subst, indels):
    s = list(s)
    for i in range(len(s)):
        if rng.random() < subst:
            s[i] = rng.choice([c for c in "ACGT" if c != s[i]])
    # Indels spread over the copy, away from its ends.
    for k in range(indels):
        at = (k + 1) * len(s) // (indels + 1) + rng.randrange(-50, 50)
        n = rng.randrange(1, 4)
        if k % 2:
            del s[at:at + n]
        else:
            s[at:at] = list(rnd(rng, n))
    return "".join(s)


def fasta(path, name, seq):
    with open(path, "w") as f:
        f.write(">%s\n" % name)
        for i in range(0, len(seq), 70):
            f.write(seq[i:i + 70] + "\n")


PAIR = dict(q_from=2000, q_to=5000)


def gen_pair(d):
    rng = random.Random(20240611)
    r = rnd(rng, 3000)
    q = rnd(rng, 2000) + r + rnd(rng, 2000)
    r1 = mutate(rng, r, 0.15, 6)
    r2 = mutate(rng, r, 0.15, 6)
    c1, c2, c3 = rnd(rng, 3000), rnd(rng, 14000), rnd(rng, 3000)
    s = c1 + r1 + c2 + rc(r2) + c3
    fasta(d + "/query.fa", "q", q)
    fasta(d + "/subject.fa", "s", s)
    # Subject ranges (0-based, half-open) of the two copies.
    with open(d + "/design", "w") as f:
        f.write("%d %d %d %d\n" % (3000, 3000 + len(r1), 3000 + len(r1) + 14000,
                                   3000 + len(r1) + 14000 + len(r2)))


def gen_self(d):
    rng = random.Random(777)
    s = list(rnd(rng, 12000))
    s[4000:4600] = mutate(rng, "".join(s[1000:1600]), 0.05, 0)
    s[7200:7400] = s[7000:7200]
    s[10500:10900] = rc("".join(s[9000:9400]))
    fasta(d + "/self.fa", "chr", "".join(s))


def rows(path):
    out = []
    with open(path) as f:
        lines = f.read().splitlines()
    if not lines or not lines[0].startswith("# q. start,"):
        sys.exit("light tabular header missing")
    for line in lines[1:]:
        c = line.split("\t")
        out.append((int(c[0]), int(c[1]), int(c[2]), int(c[3]), c[6]))
    return out


def covered(intervals, lo, hi):
    """Letters of [lo, hi] (1-based, inclusive) inside the union of intervals."""
    marks = bytearray(hi - lo + 1)
    for a, b in intervals:
        for x in range(max(a, lo), min(b, hi) + 1):
            marks[x - lo] = 1
    return sum(marks)


def overlaps(a, b, lo, hi):
    return min(b, hi) - max(a, lo) > 0


def check_pair(out, design):
    s1_from, s1_to, s2_from, s2_to = map(int, open(design).read().split())
    q_lo, q_hi = PAIR["q_from"] + 1, PAIR["q_to"]
    ok = True
    for strand, s_lo, s_hi in (("f", s1_from + 1, s1_to), ("r", s2_from + 1, s2_to)):
        hits = [r for r in rows(out) if r[4] == strand and overlaps(r[0], r[1], q_lo, q_hi)]
        inside = [r for r in hits if overlaps(r[2], r[3], s_lo, s_hi)]
        cov_q = covered([(r[0], r[1]) for r in inside], q_lo, q_hi)
        cov_s = covered([(r[2], r[3]) for r in inside], s_lo, s_hi)
        if cov_q < 0.9 * (q_hi - q_lo + 1) or cov_s < 0.9 * (s_hi - s_lo + 1):
            print("strand %s: planted region covered %d/%d (query) %d/%d (subject)"
                  % (strand, cov_q, q_hi - q_lo + 1, cov_s, s_hi - s_lo + 1))
            ok = False
        stray = [r for r in hits if r not in inside]
        if stray:
            print("strand %s: alignments of the planted query region elsewhere: %s"
                  % (strand, stray))
            ok = False
    return ok


def check_self(tandems, out):
    rs = rows(out)
    ok = True

    def find(strand, q, s):
        return [r for r in rs if r[4] == strand and overlaps(r[0], r[1], q[0], q[1])
                and overlaps(r[2], r[3], s[0], s[1])]

    # Forward hits pair an indexed copy that ends more than -T letters
    # before the scanned one: no alignment lies on the main diagonal, below
    # it, or closer to it than -T.
    for r in rs:
        if r[4] == "f" and r[2] - r[0] <= tandems:
            print("forward alignment not more than -T %d from the main diagonal: %s"
                  % (tandems, r))
            ok = False
    copy = find("f", (1001, 1600), (4001, 4600))
    back = find("f", (4001, 4600), (1001, 1600))
    if len(copy) != 1 or back:
        print("distant copy: %d forward alignments, %d mirrored, expected 1 and 0"
              % (len(copy), len(back)))
        ok = False
    tandem = find("f", (7001, 7200), (7201, 7400))
    if len(tandem) != (1 if tandems < 200 else 0):
        print("tandem copy 200 apart with -T %d: %d alignments" % (tandems, len(tandem)))
        ok = False
    inv = find("r", (9001, 9400), (10501, 10900)) + find("r", (10501, 10900), (9001, 9400))
    if len(inv) != 1:
        print("inverted copy: %d reverse alignments, expected one of the mirror pair" % len(inv))
        ok = False
    return ok


COUNTERS = ["# single hit       =", "# chains built     =", "# align. tested    =",
            "# align. detected  ="]
SINGLE = ["# single hit tests =", "# single hit ext.s ="]


def check_counters(err, single):
    text = open(err).read()
    ok = True
    for name in COUNTERS + (SINGLE if single else []):
        m = re.search(re.escape(name) + r"   f:\s*(\d+)   r:\s*(\d+)   total:\s*(\d+) \n", text)
        if not m:
            print("summary line missing: %s" % name)
            ok = False
        elif 0 in (int(m.group(1)), int(m.group(2))):
            print("zero counter: %s" % m.group(0).strip())
            ok = False
    if not single and SINGLE[0] in text:
        print("single-hit lines without -c 1")
        ok = False
    return ok


def main(argv):
    cmd = argv[1]
    if cmd == "pair":
        gen_pair(argv[2])
    elif cmd == "self":
        gen_self(argv[2])
    elif cmd == "check-pair":
        return 0 if check_pair(argv[2], argv[3]) else 1
    elif cmd == "check-self":
        return 0 if check_self(int(argv[2]), argv[3]) else 1
    elif cmd == "counters":
        return 0 if check_counters(argv[2], len(argv) > 3 and argv[3] == "c1") else 1
    else:
        sys.exit("unknown command " + cmd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
