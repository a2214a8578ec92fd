#!/usr/bin/env python3
"""Fixtures with known chains, from a fixed seed:

  chain_plant.py DIR

writes DIR/query.fa and DIR/subject.fa, one pair of chunks per case (the
pairs unrelated to each other):
  colinear  two pieces in the same order on both, with unrelated letters
            of different lengths between them: one chain
  inversion A, B, C on the subject, A, B reversed and complemented, C on
            the query: a '+' chain of A and C, a '-' chain of B
  transloc  A then B on the subject, B then A on the query: two '+' chains
  dup       one region on the subject, two copies on the query (one closer
            than the other): two chains over the same subject letters, one
            in the net
  lift      seven pieces of the subject in a shuffled order and orientation
            on the query, substitutions only
and DIR/truth.tsv, the planted pairs as gap-free pieces "tName t qName
strand q length" (q on the query's strand, the reverse complement for '-'),
and DIR/intervals.bed, exon-sized intervals (100 to 300 letters) of the
subject inside the planted pieces of the lift case.
"""
import random
import sys

rng = random.Random(30)
COMP = str.maketrans("ACGT", "TGCA")


def rand(n):
    return "".join(rng.choice("ACGT") for _ in range(n))


def mutate(s, sub=0.06, indel=0.01):
    """A copy of s and its gap-free pieces (source position, copy position,
    length)."""
    out, pieces = [], []
    run = None
    i = 0
    while i < len(s):
        r = rng.random()
        if r < indel / 2:  # a letter of the copy against a gap
            out.append(rng.choice("ACGT"))
            run = None
            continue
        if r < indel:  # a source letter against a gap
            i += 1
            run = None
            continue
        c = s[i]
        if rng.random() < sub:
            c = rng.choice([x for x in "ACGT" if x != c])
        if run is None:
            run = [i, len(out), 0]
            pieces.append(run)
        run[2] += 1
        out.append(c)
        i += 1
    return "".join(out), [tuple(p) for p in pieces]


def revcomp(s):
    return s.translate(COMP)[::-1]


class Pair:
    """One query chunk against one subject chunk, built left to right."""

    def __init__(self, name):
        self.name = name
        self.s, self.q = "", ""
        self.parts = []    # query parts: (text, pieces relative to the source or None, strand)

    def subject(self, text):
        start = len(self.s)
        self.s += text
        return start

    def query(self, text, source_start=None, pieces=None, strand="+"):
        self.parts.append((text, source_start, pieces, strand))

    def finish(self, truth):
        q = "".join(p[0] for p in self.parts)
        at = 0
        for text, src, pieces, strand in self.parts:
            if pieces is not None:
                for a, b, n in pieces:
                    # On '-' the copy reads forwards on the query's reverse
                    # complement, after the letters that follow the part.
                    qpos = at + b if strand == "+" else len(q) - at - len(text) + b
                    truth.append("s_%s %d q_%s %s %d %d" % (self.name, src + a, self.name, strand,
                                                             qpos, n))
            at += len(text)
        self.q = q


def copy(pair, start, source, strand="+", **kw):
    text, pieces = mutate(source, **kw)
    pair.query(text if strand == "+" else revcomp(text), start, pieces, strand)


def lay_out(name, lengths, subject, query):
    """A pair from its plan: `lengths` of the pieces by name; `subject` and
    `query` lists of lengths of unrelated letters and of pieces, on the
    query as (name, strand, substitution rate, indel rate)."""
    p = Pair(name)
    letters = {k: rand(n) for k, n in lengths.items()}
    at = {}
    for item in subject:
        if isinstance(item, int):
            p.subject(rand(item))
        else:
            at[item] = p.subject(letters[item])
    for item in query:
        if isinstance(item, int):
            p.query(rand(item))
        else:
            k, strand, sub, indel = item
            copy(p, at[k], letters[k], strand, sub=sub, indel=indel)
    return p


def main(d):
    truth = []
    pairs = [
        lay_out("colinear", {"a": 500, "b": 500}, [300, "a", 1500, "b", 300],
                [200, ("a", "+", 0.06, 0.01), 1800, ("b", "+", 0.06, 0.01), 250]),
        lay_out("inversion", {"a": 500, "b": 600, "c": 500}, [200, "a", "b", "c", 200],
                [150, ("a", "+", 0.06, 0.01), ("b", "-", 0.06, 0.01), ("c", "+", 0.06, 0.01), 150]),
        lay_out("transloc", {"a": 600, "b": 600}, [200, "a", 400, "b", 200],
                [150, ("b", "+", 0.06, 0.01), 300, ("a", "+", 0.06, 0.01), 150]),
        lay_out("dup", {"d": 700}, [300, "d", 300],
                [200, ("d", "+", 0.03, 0.005), 2500, ("d", "+", 0.12, 0.01), 200]),
    ]

    p = Pair("lift")
    pieces = [rand(rng.randint(700, 1200)) for _ in range(7)]
    starts = []
    for x in pieces:
        p.subject(rand(rng.randint(100, 400)))
        starts.append(p.subject(x))
    p.subject(rand(200))
    order = list(range(7))
    rng.shuffle(order)
    for k in order:
        p.query(rand(rng.randint(100, 400)))
        copy(p, starts[k], pieces[k], rng.choice("+-"), sub=0.05, indel=0.0)
    p.query(rand(200))
    pairs.append(p)
    lift_intervals = []
    for k, x in enumerate(pieces):
        t = starts[k] + 20
        while t + 100 < starts[k] + len(x) - 20:
            n = rng.randint(100, 300)
            if t + n > starts[k] + len(x) - 20:
                break
            lift_intervals.append("s_lift %d %d" % (t, t + n))
            t += n + rng.randint(0, 100)

    for p in pairs:
        p.finish(truth)
    with open(d + "/query.fa", "w") as f:
        for p in pairs:
            f.write(">q_%s\n%s\n" % (p.name, p.q))
    with open(d + "/subject.fa", "w") as f:
        for p in pairs:
            f.write(">s_%s\n%s\n" % (p.name, p.s))
    with open(d + "/truth.tsv", "w") as f:
        f.write("\n".join(truth) + "\n")
    with open(d + "/intervals.bed", "w") as f:
        f.write("\n".join(lift_intervals) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
