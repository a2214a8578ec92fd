#!/usr/bin/env python3
"""Planted alignments with known SAM fields, and readers of form 11.

  sam_plant.py gen DIR                write DIR/fields_q.fa, fields_s.fa (two
                                      planted copies with a known edit script,
                                      one on each strand, and DIR/fields.expect)
                                      and DIR/flags_q.fa, flags_s.fa (a region
                                      present twice in the subject, and another
                                      part of the query elsewhere)
  sam_plant.py fields DIR SAM [soft] [long] [fastq]
                                      the records of the planted copies are the
                                      expected ones, field by field (the
                                      reads from fields_q.fq with fastq)
  sam_plant.py consistent SAM PAF     every record holds what the PAF line of
                                      the same alignment (--eqx --cs --mapq)
                                      says: names, ranges, strand, CIGAR, cs,
                                      MAPQ, NM from the letters of SEQ
  sam_plant.py md-from-cs SAM MDSAM   the MD tags samtools calmd added agree
                                      with our cs tags; nothing else changed
  sam_plant.py overlaps SAM NAME A B  how many records lie on NAME:A-B (1-based)

Only the standard library is used.
"""
import random
import re
import sys

COMPLEMENT = str.maketrans("ACGTN", "TGCAN")


def revcomp(s):
    return s.translate(COMPLEMENT)[::-1]


def other(rng, c):
    return rng.choice([b for b in "ACGT" if b != c])


def flank(rng, n):
    """Query letters beside a planted copy: C and G, where the subject has
    only A and T for 30 letters on each side, so that no extension, gapped
    or not, crosses into them."""
    return "".join(rng.choice("CG") for _ in range(n))


# The edit script of a planted copy: (offset in the subject region, kind,
# letters). Edits are 30 letters apart or more and none can slide: a
# deleted block differs from its neighbours at both ends, an inserted one
# too.
def plant(rng, region):
    out, cigar, cs = [], [], []
    same = 0
    i = 0
    plan = {40: "X", 90: "X", 91: "X", 150: "D", 220: "I", 300: "X"}
    while i < len(region):
        kind = plan.get(i)
        if kind == "X":
            c = other(rng, region[i])
            out.append(c)
            cigar.append("X")
            cs.append((":%d" % same if same else "") + "*" + region[i].lower() + c.lower())
            same = 0
            i += 1
        elif kind == "D" and (region[i - 1] == region[i + 2] or region[i] == region[i + 3]):
            plan[i + 1] = "D"  # this block could slide: the next one
            out.append(region[i])
            cigar.append("=")
            same += 1
            i += 1
        elif kind == "D":
            n = 3
            cigar.append("D" * n)
            cs.append((":%d" % same if same else "") + "-" + region[i:i + n].lower())
            same = 0
            i += n
        elif kind == "I":
            ins = "".join(rng.choice([b for b in "ACGT" if b not in (region[i - 1], region[i])]) for _ in range(2))
            out.append(ins)
            cigar.append("I" * 2)
            cs.append((":%d" % same if same else "") + "+" + ins.lower())
            same = 0
            out.append(region[i])
            cigar.append("=")
            same = 1
            i += 1
        else:
            out.append(region[i])
            cigar.append("=")
            same += 1
            i += 1
    if same:
        cs.append(":%d" % same)
    ops = "".join(cigar)
    runs = "".join("%d%s" % (len(m.group(0)), m.group(0)[0]) for m in re.finditer(r"(=+|X+|I+|D+)", ops))
    return "".join(out), runs, "".join(cs), sum(1 for c in ops if c != "=")


def gen(d):
    rng = random.Random(20250104)
    rand = lambda n: "".join(rng.choice("ACGT") for _ in range(n))
    s = list(rand(2000))
    for a, b in ((470, 500), (900, 930), (1170, 1200), (1600, 1630)):
        s[a:b] = [rng.choice("AT") for _ in range(b - a)]
    s = "".join(s)
    expect = []
    # Copy 1, forward: subject 500..900 behind 100 letters, before 60.
    copy1, cig1, cs1, nm1 = plant(rng, s[500:900])
    q1 = flank(rng, 100) + copy1 + flank(rng, 60)
    expect.append(("q1", 0, 501, "100H%s60H" % cig1, "100S%s60S" % cig1, copy1, cs1, nm1, q1[100:-60], 100, 60))
    # Copy 2, reverse: the query holds the reverse complement of a variant
    # of subject 1200..1600, 50 letters before it and 80 after it.
    copy2, cig2, cs2, nm2 = plant(rng, s[1200:1600])
    fwd2 = flank(rng, 80) + copy2 + flank(rng, 50)
    q2 = revcomp(fwd2)
    expect.append(("q2", 16, 1201, "80H%s50H" % cig2, "80S%s50S" % cig2, copy2, cs2, nm2, fwd2[80:-50], 80, 50))
    with open(d + "/fields_s.fa", "w") as f:
        f.write(">s1 planted subject\n%s\n" % s)
    with open(d + "/fields_q.fa", "w") as f:
        f.write(">q1 forward copy\n%s\n>q2 reverse copy\n%s\n" % (q1, q2))
    # The same reads as FASTQ, each letter with its own quality character.
    quals = {}
    with open(d + "/fields_q.fq", "w") as f:
        for name, read in (("q1", q1), ("q2", q2)):
            quals[name] = "".join(chr(33 + rng.randint(0, 60)) for _ in read)
            f.write("@%s\n%s\n+\n%s\n" % (name, read, quals[name]))
    with open(d + "/fields_q.qual", "w") as f:
        # On the alignments' strands: the reverse read's qualities reversed.
        f.write("%s\n%s\n" % (quals["q1"], quals["q2"][::-1]))
    with open(d + "/fields.expect", "w") as f:
        for e in expect:
            f.write("\t".join(map(str, e)) + "\n")
        # The whole queries on the alignments' strands, for soft clips.
        f.write("#whole\t%s\t%s\n" % (q1, fwd2))
    # Flags: region A of the subject (200..700) is present again at
    # 2000..2500 with a substitution every 25 letters; the query holds A,
    # then 200 other letters, then the reverse complement of B (1200..1500).
    t = list(rand(3000))
    t[2000:2500] = t[200:700]
    for k in range(2010, 2500, 25):
        t[k] = other(rng, t[k])
    t = "".join(t)
    q = rand(100) + t[200:700] + rand(200) + revcomp(t[1200:1500]) + rand(100)
    with open(d + "/flags_s.fa", "w") as f:
        f.write(">genome\n%s\n" % t)
    with open(d + "/flags_q.fa", "w") as f:
        f.write(">read\n%s\n" % q)


def records(path):
    out = []
    for line in open(path):
        if line.startswith("@"):
            continue
        f = line.rstrip("\n").split("\t")
        tags = {t[:2]: t[5:] for t in f[11:]}
        out.append((f, tags))
    return out


def fields(d, sam, *opts):
    soft, long_form, fastq = "soft" in opts, "long" in opts, "fastq" in opts
    quals = dict(zip(("q1", "q2"), open(d + "/fields_q.qual").read().split()))
    expect = [l.rstrip("\n").split("\t") for l in open(d + "/fields.expect")]
    whole = [e for e in expect if e[0] == "#whole"][0]
    expect = [e for e in expect if e[0] != "#whole"]
    got = {f[0]: (f, tags) for f, tags in records(sam)}
    bad = 0
    for qn, flag, pos, hard, softc, seq, cs, nm, _, left, right in expect:
        if qn not in got:
            print("%s: no record" % qn)
            bad += 1
            continue
        f, tags = got[qn]
        want_seq = (whole[1] if qn == "q1" else whole[2]) if soft else seq
        qual = quals[qn] if soft else quals[qn][int(left):len(quals[qn]) - int(right)]
        if long_form:
            cs = long_cs(cs, seq)
        want = {"FLAG": flag, "RNAME": "s1", "POS": pos, "MAPQ": "60",
                "CIGAR": softc if soft else hard, "RNEXT": "*", "PNEXT": "0", "TLEN": "0",
                "SEQ": want_seq, "QUAL": qual if fastq else "*"}
        names = ["FLAG", "RNAME", "POS", "MAPQ", "CIGAR", "RNEXT", "PNEXT", "TLEN", "SEQ", "QUAL"]
        for k, name in enumerate(names, 1):
            if f[k] != want[name]:
                print("%s %s: %r, expected %r" % (qn, name, f[k][:80], want[name][:80]))
                bad += 1
        keys = [t[:5] for t in f[11:]]
        if keys != ["NM:i:", "AS:i:", "cs:Z:", "ZE:f:"]:
            print("%s tags %r" % (qn, keys))
            bad += 1
            continue
        if tags["NM"] != nm or tags["cs"] != cs:
            print("%s NM %s cs %s, expected %s %s" % (qn, tags["NM"], tags["cs"], nm, cs))
            bad += 1
        if float(tags["ZE"]) > 1e-30 or int(tags["AS"]) < 1500:
            print("%s AS %s ZE %s" % (qn, tags["AS"], tags["ZE"]))
            bad += 1
    print("%d records checked, %d problems" % (len(expect), bad))
    return 1 if bad or len(got) != len(expect) else 0


def long_cs(cs, seq):
    """The long form of a short cs, spelling identical runs from the read."""
    out, qi = [], 0
    for m in re.finditer(r":(\d+)|\*(.)(.)|\+([a-z]+)|-([a-z]+)", cs):
        if m.group(1):
            n = int(m.group(1))
            out.append("=" + seq[qi:qi + n].upper())
            qi += n
        elif m.group(2):
            out.append(m.group(0))
            qi += 1
        elif m.group(4):
            out.append(m.group(0))
            qi += len(m.group(4))
        else:
            out.append(m.group(0))
    return "".join(out)


def cigar_ops(c):
    return [(int(a), b) for a, b in re.findall(r"(\d+)([MIDNSHP=X])", c)]


def consistent(sam, paf):
    recs = records(sam)
    lines = [l.rstrip("\n").split("\t") for l in open(paf)]
    bad = 0
    if len(recs) != len(lines):
        print("%d records, %d PAF lines" % (len(recs), len(lines)))
        return 1
    for n, ((f, tags), p) in enumerate(zip(recs, lines), 1):
        where = "record %d" % n
        ptags = {t[:2]: t[5:] for t in p[12:]}
        ops = cigar_ops(f[5])
        clips = [x for x, op in ops if op in "HS"]
        inner = "".join("%d%s" % (x, op) for x, op in ops if op not in "HS")
        qlen, qs, qe = int(p[1]), int(p[2]), int(p[3])
        rev = int(f[1]) & 16 != 0
        left = qlen - qe if rev else qs
        right = qs if rev else qlen - qe
        want_clips = [x for x in (left, right) if x > 0]
        reflen = sum(x for x, op in ops if op in "=XD")
        readlen = sum(x for x, op in ops if op in "=XI")
        checks = [
            (f[0] == p[0], "QNAME %s / %s" % (f[0], p[0])),
            (f[2] == p[5], "RNAME %s / %s" % (f[2], p[5])),
            (int(f[3]) == int(p[7]) + 1, "POS %s / %s" % (f[3], p[7])),
            (reflen == int(p[8]) - int(p[7]), "reference span"),
            (readlen == qe - qs and len(f[9]) == readlen, "read span / SEQ length"),
            (rev == (p[4] == "-"), "strand"),
            (f[4] == p[11], "MAPQ %s / %s" % (f[4], p[11])),
            (inner == ptags["cg"], "CIGAR %s / %s" % (inner, ptags["cg"])),
            (clips == want_clips, "clips %r, expected %r" % (clips, want_clips)),
            (tags["cs"] == ptags["cs"], "cs"),
            (tags["AS"] == ptags["AS"], "AS"),
            (int(tags["NM"]) == sum(x for x, op in ops if op in "XID"), "NM against the CIGAR"),
        ]
        for ok, text in checks:
            if not ok:
                print("%s: %s" % (where, text))
                bad += 1
    print("%d records checked, %d problems" % (len(recs), bad))
    return 1 if bad or not recs else 0


def md_from_cs(cs):
    """The MD tag a cs tag implies."""
    out, run = [], 0
    for m in re.finditer(r":(\d+)|=([A-Z]+)|\*(.)(.)|\+([a-z]+)|-([a-z]+)", cs):
        if m.group(1) or m.group(2):
            run += int(m.group(1)) if m.group(1) else len(m.group(2))
        elif m.group(3):
            out.append("%d%s" % (run, m.group(3).upper()))
            run = 0
        elif m.group(6):
            out.append("%d^%s" % (run, m.group(6).upper()))
            run = 0
    out.append(str(run))
    return "".join(out)


def md_check(sam, mdsam):
    a, b = records(sam), records(mdsam)
    bad = 0
    if len(a) != len(b) or not a:
        print("%d records before calmd, %d after" % (len(a), len(b)))
        return 1
    for n, ((fa, ta), (fb, tb)) in enumerate(zip(a, b), 1):
        rest = [t for t in fb[11:] if not t.startswith("MD:Z:")]
        if fa[:11] != fb[:11] or fa[11:] != rest:
            print("record %d: calmd changed fields or tags" % n)
            bad += 1
        if tb.get("MD") != md_from_cs(ta["cs"]):
            print("record %d: MD %s, from cs %s" % (n, tb.get("MD"), md_from_cs(ta["cs"])))
            bad += 1
    print("%d records checked, %d problems" % (len(a), bad))
    return 1 if bad else 0


def overlaps(sam, name, a, b):
    n = 0
    for f, _ in records(sam):
        start = int(f[3]) - 1
        end = start + sum(x for x, op in cigar_ops(f[5]) if op in "=XDMN")
        if f[2] == name and start < int(b) and end > int(a) - 1:
            n += 1
    print(n)
    return 0


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "gen":
        gen(*args)
        sys.exit(0)
    sys.exit({"fields": fields, "consistent": consistent, "md-from-cs": md_check,
              "overlaps": overlaps}[cmd](*args))
