#!/usr/bin/env python3
"""Planted homologies for the result-form tests (fixed seed, stdlib only).

  forms_plant.py gen DIR             write DIR/query.fa and DIR/subject.fa
  forms_plant.py check FORM OUT ERR  compare kelp's results (OUT) in form FORM
                                     with the planted design; lambda and K are
                                     read from the run summary (ERR)

Design.  Query "qchr" (789 letters) = F1 X F2 Y F3, subject "schr" (787) =
G1 X' G2 rc(Y') G3.  The flanks F use only A/T and the flanks G only C/G, so a
flank letter never matches a flank letter on either strand and both
alignments end exactly at the planted borders.  X' is X with three
substitutions (two transitions, one transversion) and one inserted letter;
Y' is Y with two transversions.  Flanks are short so that the base
composition stays near uniform and the default scores are kept.
"""
import math
import random
import re
import sys

F1, F2, F3 = 12, 15, 12
G1, G2, G3 = 10, 14, 12
LX, LY = 400, 350
QX, QY = F1, F1 + LX + F2                 # 12, 427
SX, SY = G1, G1 + LX + 1 + G2             # 10, 425
Q = F1 + LX + F2 + LY + F3                # 789
S = G1 + LX + 1 + G2 + LY + G3            # 787
INSERT_AT = 251                            # X' gets one letter before X[251]
TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}
TRANSVERSION = {"A": "C", "C": "A", "G": "T", "T": "G"}
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}

# Alignment facts from the design: (start1, end1, start2, end2) as kelp stores
# them (reverse: start1/end1 on the reverse complement of the query), plus
# mismatches, gap columns, gap openings, score under the default scores (match
# 5, transition -3, transversion -4, one gap column -16) and mutations by
# query position modulo 3.
FWD = dict(reverse=False, start1=QX, end1=QX + LX, start2=SX, end2=SX + LX + 1, mm=2 + 1, ts=2,
           tv=1, G=1, GO=1, gap_opens1=0, gap_bases1=0, gap_opens2=1, gap_bases2=1,
           score=5 * (LX - 3) - 3 - 4 - 3 - 16,
           mutations=[0, 0, 0])
REV = dict(reverse=True, start1=Q - (QY + LY), end1=Q - QY, start2=SY, end2=SY + LY, mm=2, ts=0,
           tv=2, G=0, GO=0, gap_opens1=0, gap_bases1=0, gap_opens2=0, gap_bases2=0,
           score=5 * (LY - 2) - 4 - 4,
           mutations=[0, 0, 0])
SUB_X = [(100, TRANSITION), (200, TRANSVERSION), (300, TRANSITION)]
SUB_Y = [120, 240]
for k, _ in SUB_X:
    FWD["mutations"][(QX + k) % 3] += 1
for k in SUB_Y:
    # Y position k lies at QY + k on the forward query, at Q - 1 - (QY + k) on
    # its reverse complement.
    REV["mutations"][(Q - 1 - (QY + k)) % 3] += 1
BLOCKS = {
    False: (2, [INSERT_AT, LX - INSERT_AT], [QX, QX + INSERT_AT], [SX, SX + INSERT_AT + 1]),
    True: (1, [LY], [REV["start1"]], [SY]),
}


def sequences():
    rng = random.Random(20240605)
    rand = lambda n, abc: "".join(rng.choice(abc) for _ in range(n))
    x, y = rand(LX, "ACGT"), rand(LY, "ACGT")
    xs = list(x)
    for k, table in SUB_X:
        xs[k] = table[xs[k]]
    ins = next(c for c in "ACGT" if c not in (xs[INSERT_AT - 1], xs[INSERT_AT]))
    xs.insert(INSERT_AT, ins)
    ys = list(y)
    for k in SUB_Y:
        ys[k] = TRANSVERSION[ys[k]]
    rc_y = "".join(COMPLEMENT[c] for c in reversed(ys))
    query = rand(F1, "AT") + x + rand(F2, "AT") + y + rand(F3, "AT")
    subject = rand(G1, "CG") + "".join(xs) + rand(G2, "CG") + rc_y + rand(G3, "CG")
    assert len(query) == Q and len(subject) == S
    return query, subject


def write_fasta(path, name, seq):
    with open(path, "w") as f:
        f.write(">%s\n" % name)
        for i in range(0, len(seq), 60):
            f.write(seq[i:i + 60] + "\n")


def summary_value(err, label):
    m = re.search(r"^  %s = (\S+)$" % re.escape(label), err, re.M)
    if not m:
        sys.exit("no '%s' line in the run summary" % label)
    return float(m.group(1))


def stats(a, lam, k):
    e = ((Q * k) * S) * math.exp(-lam * a["score"])   # one query chunk: m = Q
    bits = (lam * a["score"] - math.log(k)) / math.log(2)
    return e, bits


def close(text, value, digits):
    """Does `text` print `value` to `digits` significant digits (give or take
    the rounding of lambda and K in the summary)?"""
    got = float(text)
    step = 10.0 ** (math.floor(math.log10(abs(value))) - digits + 1)
    return abs(got - value) <= 0.5 * step + 1e-3 * abs(value)


def identity(a):
    qlen, slen = a["end1"] - a["start1"], a["end2"] - a["start2"]
    return 100 - 100 * 2 * (a["mm"] + a["G"]) / (qlen + slen + a["G"])


def fwd_query(a):
    """1-based inclusive query range on the forward strand."""
    if a["reverse"]:
        return Q + 1 - a["end1"], Q - a["start1"]
    return a["start1"] + 1, a["end1"]


def expected_lines(form, a):
    """Expected line(s) with "{E}" / "{B}" standing for the E-value and the
    bit score, and the printf precision of each."""
    qlen, slen = a["end1"] - a["start1"], a["end2"] - a["start2"]
    q1, q2 = fwd_query(a)
    strand = "r" if a["reverse"] else "f"
    if form in (0, 1):
        hi, lo = (q2, q1) if a["reverse"] else (q1, q2)
        return ["*(%d-%d)(%d-%d) Ev: {E} s: %d/%d %s" % (hi, lo, a["start2"] + 1, a["end2"], qlen,
                                                          slen, strand)], (6, None)
    if form == 2:
        s1, s2 = (a["end2"], a["start2"] + 1) if a["reverse"] else (a["start2"] + 1, a["end2"])
        return ["qchr\tschr\t%3.2f\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t{E}\t{B}" %
                (identity(a), (qlen + slen + a["G"]) // 2, a["mm"], a["GO"], q1, q2, s1, s2)], (2, 3)
    if form == 3:
        return ["%d\t%d\t%d\t%d\t%d\t%d\t%s\t{B}\t{E}" %
                (q1, q2, a["start2"] + 1, a["end2"], qlen, slen, strand)], (6, 6)
    if form == 4:
        return ["qchr\t%d\t%d\t%s\t%d\t%d\t{B}\t{E}\t%3.2f" %
                (q1 - 1, q2, "-" if a["reverse"] else "+", a["start2"], a["end2"],
                 identity(a))], (2, 3)
    if form == 5:
        n, sizes, qs, ts = BLOCKS[a["reverse"]]
        j = lambda v: "".join("%d," % x for x in v)
        return ["%d\t%d\t0\t0\t%d\t%d\t%d\t%d\t%s\tqchr\t%d\t%d\t%d\tschr\t%d\t%d\t%d\t%d\t%s\t%s\t%s"
                % ((qlen + slen - a["G"]) // 2 - a["mm"], a["mm"], a["gap_opens1"], a["gap_bases1"],
                   a["gap_opens2"], a["gap_bases2"], "-" if a["reverse"] else "+", Q, q1 - 1, q2,
                   S, a["start2"], a["end2"], n, j(sizes), j(qs), j(ts))], (None, None)
    raise ValueError(form)


HEADERS = {
    2: "# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, "
       "q. start, q. end, s. start, s. end, e-value, bit score",
    3: "# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value",
    4: "# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit score\te-value\t%identity",
}


def match_line(got, pattern, prec, e, bits, where):
    """Compare one output line with its pattern: the fixed text exactly, the
    E-value and bit score numerically."""
    rx = "^" + re.escape(pattern).replace(r"\{E\}", r"(?P<E>\S+)").replace(
        r"\{B\}", r"(?P<B>\S+)") + "$"
    m = re.match(rx, got)
    if not m:
        return "%s: got %r, expected %r" % (where, got, pattern)
    if "E" in m.groupdict() and not close(m.group("E"), e, prec[0]):
        return "%s: E-value %s, expected about %.6g" % (where, m.group("E"), e)
    if "B" in m.groupdict() and not close(m.group("B"), bits, prec[1]):
        return "%s: bit score %s, expected about %.6g" % (where, m.group("B"), bits)
    return None


def check(form, out, err):
    lam, k = summary_value(err, "lambda"), summary_value(err, "K     ")
    lines = out.split("\n")
    if lines[-1] != "":
        return ["output does not end with a newline"]
    lines = lines[:-1]
    problems = []
    if form in HEADERS:
        if not lines or lines[0] != HEADERS[form]:
            problems.append("header: got %r" % (lines[0] if lines else None))
        lines = lines[1:]
    if form in (4, 5):
        if not lines or lines[0] != 'track name="qchr" description="empty"':
            problems.append("track line: got %r" % (lines[0] if lines else None))
        lines = lines[1:]
    if form == 1:
        # Alignment text blocks belong to the display; check the header lines.
        heads = []
        for i, line in enumerate(lines):
            if line.startswith("*("):
                heads.append(lines[i:i + 5])
        lines_to_check = heads
    else:
        lines_to_check = [[x] for x in lines]
    if len(lines_to_check) != 2:
        problems.append("%d alignments written, expected 2: %r" % (len(lines_to_check), lines))
        return problems
    # Default sort: one subject chunk, so decreasing score: forward first.
    for a, got in zip((FWD, REV), lines_to_check):
        e, bits = stats(a, lam, k)
        pattern, prec = expected_lines(form, a)
        where = "%s alignment" % ("reverse" if a["reverse"] else "forward")
        p = match_line(got[0], pattern[0], prec, e, bits, where)
        if p:
            problems.append(p)
        if form == 1:
            fixed = ['* "qchr" (%d bp) / "schr" (%d bp)' % (Q, S),
                     "* score = %d : bitscore = {B}" % a["score"]]
            for g, want in zip(got[1:3], fixed):
                p = match_line(g, want, (None, 3), e, bits, where)
                if p:
                    problems.append(p)
            mu = a["mutations"]
            L = sum(mu)
            prob = math.factorial(L) / (math.factorial(mu[0]) * math.factorial(mu[1]) *
                                        math.factorial(mu[2])) / 3 ** L
            want = (r"^\* mutations per triplet %d, %d, %d \(%.2e\) \| ts : %d tv : %d \| "
                    r"entropy : [0-9.]+$" % (mu[0], mu[1], mu[2], prob, a["ts"], a["tv"]))
            if not re.match(want, got[3]):
                problems.append("%s: got %r, expected /%s/" % (where, got[3], want))
            if got[4] != "":
                problems.append("%s: no empty line after the header lines" % where)
    return problems


def main():
    if sys.argv[1] == "gen":
        query, subject = sequences()
        write_fasta(sys.argv[2] + "/query.fa", "qchr", query)
        write_fasta(sys.argv[2] + "/subject.fa", "schr", subject)
        return 0
    if sys.argv[1] == "check":
        form = int(sys.argv[2])
        out = open(sys.argv[3]).read()
        err = open(sys.argv[4]).read()
        problems = check(form, out, err)
        for p in problems:
            print("form %d: %s" % (form, p))
        return 1 if problems else 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
