#!/usr/bin/env python3
"""Planted homologies for the alignment display and PSL block tests.

  display_plant.py gen DIR                  write DIR/query.fa and DIR/subject.fa
  display_plant.py display DIR OUT1         check the alignment text of form 1
  display_plant.py psl DIR OUT1 OUT5        check the PSL blocks of form 5
                                            against the gap columns of form 1

Two query chunks and two subject chunks of random letters (fixed seed).  Four
homologies are planted, two forward and two as reverse complements in the
subject, each with substitutions and insertions/deletions of one to three
letters on both sequences, and with soft-masked (lower-case) stretches, so
that the alignments hold gaps of both kinds, span several 80-column blocks and
mix letter cases.  Only the standard library is used.
"""
import random
import re
import sys

COMPLEMENT = str.maketrans("ACGTacgt", "TGCAtgca")


def revcomp(s):
    return s.translate(COMPLEMENT)[::-1]


def mutate(rng, x):
    """x with a substitution about every 20 letters and an indel every 60."""
    out = []
    i = 0
    next_indel = 45
    while i < len(x):
        if i == next_indel:
            n = rng.randint(1, 3)
            if rng.random() < 0.5:
                out.append("".join(rng.choice("ACGT") for _ in range(n)))
            else:
                i += n
            next_indel += rng.randint(50, 70)
            continue
        c = x[i]
        if rng.random() < 0.05:
            c = rng.choice([b for b in "ACGT" if b != c.upper()])
        out.append(c)
        i += 1
    return "".join(out)


def sequences():
    rng = random.Random(20240607)
    rand = lambda n: "".join(rng.choice("ACGT") for _ in range(n))
    q0, q1 = list(rand(1200)), list(rand(900))
    s0, s1 = rand(1300), rand(1000)
    # Soft-masked stretches inside two of the planted regions.
    for k in range(250, 290):
        q0[k] = q0[k].lower()
    for k in range(600, 640):
        q1[k] = q1[k].lower()
    q0, q1 = "".join(q0), "".join(q1)
    h1 = mutate(rng, q0[100:500])
    h2 = revcomp(mutate(rng, q0[700:1050]))
    h3 = mutate(rng, q1[50:450])
    h4 = revcomp(mutate(rng, q1[500:850]))
    h3 = h3[:100] + h3[100:140].lower() + h3[140:]
    s0 = s0[:150] + h1 + s0[150 + len(h1):800] + h3 + s0[800 + len(h3):]
    s1 = s1[:100] + h2 + s1[100 + len(h2):550] + h4 + s1[550 + len(h4):]
    s0, s1 = s0[:1300], s1[:1000]
    query = [("q0", q0), ("q1", q1)]
    subject = [("s0", s0), ("s1", s1)]
    # (query chunk, query range, subject chunk, strand) of each plant.
    plants = [("q0", 100, 500, "s0", "f"), ("q0", 700, 1050, "s1", "r"),
              ("q1", 50, 450, "s0", "f"), ("q1", 500, 850, "s1", "r")]
    return query, subject, plants


def write_fasta(path, chunks):
    with open(path, "w") as f:
        for name, seq in chunks:
            f.write(">%s\n" % name)
            for k in range(0, len(seq), 60):
                f.write(seq[k:k + 60] + "\n")


def fold(c):
    c = c.upper()
    return "T" if c == "U" else c


def match_char(x, y):
    if x == "-" or y == "-":
        return " "
    a, b = fold(x), fold(y)
    if a == b:
        return "|"
    return ":" if {a, b} in ({"A", "G"}, {"C", "T"}) else "."


def expected_ruler(letters, numbers):
    """A ruler of one block: labels "|N" at the columns of positions that are
    multiples of 10, when they end before column 80; a label running past the
    block's last column is dropped with the space before it."""
    n = len(letters)
    cells = [None] * 100
    for j, (c, num) in enumerate(zip(letters, numbers)):
        label = "|%d" % num
        if c != "-" and num % 10 == 0 and len(label) - 1 + j < 80:
            for k, ch in enumerate(label):
                cells[j + k] = ch
            cells[j + len(label)] = None
        elif cells[j] is None:
            cells[j] = " "
    end = n
    if cells[n] is not None and cells[n] != " ":
        end = n - 1
        while end > 0 and cells[end] != " ":
            end -= 1
    return "".join(cells[:end])


RECORD = re.compile(r"^\*\((\d+)-(\d+)\)\((\d+)-(\d+)\) Ev: \S+ s: (\d+)/(\d+) ([fr])$")
NAMES = re.compile(r'^\* "([^"]*)" \((\d+) bp\) / "([^"]*)" \((\d+) bp\)$')


def parse_form1(path):
    """Alignment records of form 1: header values and the blocks of 5 lines."""
    lines = open(path).read().split("\n")
    records = []
    i = 0
    while i < len(lines):
        m = RECORD.match(lines[i])
        if not m:
            if lines[i]:
                raise SystemExit("unexpected line %d: %r" % (i + 1, lines[i]))
            i += 1
            continue
        a, b, c, d, qlen, slen = map(int, m.groups()[:6])
        names = NAMES.match(lines[i + 1])
        if not names or not lines[i + 2].startswith("* score = ") \
                or not lines[i + 3].startswith("* mutations per triplet ") or lines[i + 4]:
            raise SystemExit("bad header lines after line %d" % (i + 1))
        rec = dict(a=a, b=b, c=c, d=d, qlen=qlen, slen=slen, strand=m.group(7),
                   qname=names.group(1), Q=int(names.group(2)), sname=names.group(3),
                   S=int(names.group(4)), blocks=[], line=i + 1)
        i += 5
        while i + 5 < len(lines) and not RECORD.match(lines[i]) and lines[i + 1]:
            block = lines[i:i + 5]
            if lines[i + 5] != "":
                raise SystemExit("block at line %d is not followed by an empty line" % (i + 1))
            rec["blocks"].append(block)
            i += 6
        records.append(rec)
    return records


def columns(rec):
    """Per column: query char, query number, subject char, subject number."""
    q = "".join(b[1] for b in rec["blocks"])
    s = "".join(b[3] for b in rec["blocks"])
    qn, sn = [], []
    qnext = rec["a"]
    step = 1 if rec["strand"] == "f" else -1
    snext = rec["c"]
    for x, y in zip(q, s):
        qn.append(qnext)
        sn.append(snext)
        if x != "-":
            qnext += step
        if y != "-":
            snext += 1
    return q, qn, s, sn


def check_display(rec, query, subject):
    where = "alignment at line %d" % rec["line"]
    problems = []
    qseq, sseq = query[rec["qname"]], subject[rec["sname"]]
    if rec["Q"] != len(qseq) or rec["S"] != len(sseq):
        problems.append("chunk lengths differ")
    if rec["strand"] == "f":
        want_q = qseq[rec["a"] - 1:rec["b"]]
    else:
        want_q = revcomp(qseq[rec["b"] - 1:rec["a"]])
    want_s = sseq[rec["c"] - 1:rec["d"]]
    if len(want_q) != rec["qlen"] or len(want_s) != rec["slen"]:
        problems.append("lengths differ from the ranges")
    blocks = rec["blocks"]
    if not blocks:
        return ["%s: no alignment text" % where]
    for k, blk in enumerate(blocks):
        width = len(blk[1])
        if len(blk[2]) != width or len(blk[3]) != width:
            problems.append("block %d: letter lines of different lengths" % k)
        if (k < len(blocks) - 1 and width != 80) or not 1 <= width <= 80:
            problems.append("block %d has %d columns" % (k, width))
    q, qn, s, sn = columns(rec)
    if q.replace("-", "") != want_q:
        problems.append("query letters are not the query over the reported range")
    if s.replace("-", "") != want_s:
        problems.append("subject letters are not the subject over the reported range")
    if any(x == "-" and y == "-" for x, y in zip(q, s)):
        problems.append("a column with two gaps")
    m = "".join(b[2] for b in blocks)
    if m != "".join(match_char(x, y) for x, y in zip(q, s)):
        problems.append("match line differs from the letters")
    col = 0
    for k, blk in enumerate(blocks):
        n = len(blk[1])
        top = expected_ruler(q[col:col + n], qn[col:col + n])
        bottom = expected_ruler(s[col:col + n], sn[col:col + n])
        if blk[0] != top:
            problems.append("block %d: top ruler %r, expected %r" % (k, blk[0], top))
        if blk[4] != bottom:
            problems.append("block %d: bottom ruler %r, expected %r" % (k, blk[4], bottom))
        col += n
    return ["%s: %s" % (where, p) for p in problems]


def read_fasta(path):
    chunks, name = {}, None
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">"):
            name = line[1:].split()[0]
            chunks[name] = []
        elif name is not None:
            chunks[name].append(line)
    return {k: "".join(v) for k, v in chunks.items()}


def display_blocks(rec):
    """PSL-style blocks from the display: (size, query start, subject start),
    query starts on the alignment's strand of the query (0-based)."""
    q, qn, s, sn = columns(rec)
    out = []
    for x, y, a, b in zip(q, s, qn, sn):
        aligned = x != "-" and y != "-"
        if aligned:
            qpos = a - 1 if rec["strand"] == "f" else rec["Q"] - a
            if out and out[-1][3]:
                out[-1][0] += 1
            else:
                out.append([1, qpos, b - 1, True])
        elif out:
            out[-1][3] = False
    return [tuple(b[:3]) for b in out]


def check_plants(records, plants):
    problems = []
    for qname, lo, hi, sname, strand in plants:
        hit = False
        for r in records:
            if (r["qname"], r["sname"], r["strand"]) != (qname, sname, strand):
                continue
            qlo, qhi = (r["a"], r["b"]) if strand == "f" else (r["b"], r["a"])
            if min(qhi, hi) - max(qlo - 1, lo) >= (hi - lo) // 2:
                hit = True
        if not hit:
            problems.append("plant %s[%d:%d] -> %s (%s) not found" % (qname, lo, hi, sname, strand))
    return problems


def main():
    cmd, d = sys.argv[1], sys.argv[2]
    if cmd == "gen":
        query, subject, _ = sequences()
        write_fasta(d + "/query.fa", query)
        write_fasta(d + "/subject.fa", subject)
        return 0
    query, subject = read_fasta(d + "/query.fa"), read_fasta(d + "/subject.fa")
    _, _, plants = sequences()
    records = parse_form1(sys.argv[3])
    problems = check_plants(records, plants)
    if cmd == "display":
        for r in records:
            problems += check_display(r, query, subject)
        n_gap1 = sum("".join(b[3] for b in r["blocks"]).count("-") for r in records)
        n_gap2 = sum("".join(b[1] for b in r["blocks"]).count("-") for r in records)
        if not n_gap1 or not n_gap2:
            problems.append("the alignments hold no gap on one of the sequences")
        if not any(len(r["blocks"]) > 2 for r in records):
            problems.append("no alignment spans three blocks")
    elif cmd == "psl":
        problems += check_psl(records, sys.argv[4])
    for p in problems:
        print(p)
    print("%d alignments checked, %d problems" % (len(records), len(problems)))
    return 1 if problems else 0


def psl_rows(path):
    rows = []
    for line in open(path):
        if line.startswith("track "):
            continue
        cols = line.rstrip("\n").split("\t")
        rows.append((line, cols))
    return rows


def check_psl(records, path):
    rows = psl_rows(path)
    problems = []
    if len(rows) != len(records):
        return ["%d PSL lines for %d displayed alignments" % (len(rows), len(records))]
    for k, (rec, (line, cols)) in enumerate(zip(records, rows)):
        where = "PSL line %d" % (k + 1)
        if len(cols) != 21:
            problems.append("%s: %d columns" % (where, len(cols)))
            continue
        count = int(cols[17])
        sizes = [int(x) for x in cols[18].split(",")[:-1]]
        qstarts = [int(x) for x in cols[19].split(",")[:-1]]
        tstarts = [int(x) for x in cols[20].split(",")[:-1]]
        if not (cols[18].endswith(",") and cols[19].endswith(",") and cols[20].endswith(",")):
            problems.append("%s: a block list without its final comma" % where)
        want = display_blocks(rec)
        got = list(zip(sizes, qstarts, tstarts))
        if count != len(got) or got != want:
            problems.append("%s: blocks %r, the display has %r" % (where, got, want))
        qsize, qstart, qend = int(cols[10]), int(cols[11]), int(cols[12])
        tstart, tend = int(cols[15]), int(cols[16])
        lo, hi = (qstart, qend) if cols[8] == "+" else (qsize - qend, qsize - qstart)
        if got and (got[0][1] != lo or got[-1][1] + got[-1][0] != hi
                    or got[0][2] != tstart or got[-1][2] + got[-1][0] != tend):
            problems.append("%s: blocks do not span the reported ranges" % where)
    return problems


if __name__ == "__main__":
    sys.exit(main())
