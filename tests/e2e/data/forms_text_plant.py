#!/usr/bin/env python3
"""Fixtures and readers shared by the PAF, MAF, dot plot and PSL count tests.

  forms_text_plant.py gen DIR [N]          write DIR/query.fa and DIR/subject.fa
  forms_text_plant.py paf DIR OUT6 OUT4 OUT2
                     form 6 read by the PAF rules, against the letters and
                     forms 4 (ranges) and 2 (identity) of the same run
  forms_text_plant.py psl DIR OUT5        form 5 counts from the letters of its blocks
  forms_text_plant.py maf DIR OUT7 OUT4   form 7 read by Biopython's MAF parser
  forms_text_plant.py maf-psl OUT5 CONV   maf-convert's PSL of form 7 against form 5
  forms_text_plant.py identity OUT5 OUT2  Biopython's blat-psl counts against form 2
  forms_text_plant.py svg DIR OUT8 OUT4   form 8 as XML: frame, names, title, one
                                          segment per alignment of form 4, by strand
  forms_text_plant.py png OUT8 SHOT       a screenshot of the SVG's size showing
                                          the colours of both strands

The chunks and planted homologies of display_plant.py (forward and reverse,
with gaps of both kinds and soft-masked stretches), under headers that carry a
description after the identifier ("q0 first query chunk"), so that the forms
which name sequences by their identifier can be told from those that keep the
whole header. With N, a few N and n letters are set inside the planted regions
of both files.
"""
import re
import sys

import display_plant

COMPLEMENT = str.maketrans("ACGTUMRWSYKVHDBNacgtumrwsykvhdbn",
                           "TGCAAKYWSRMBDHVNtgcaakywsrmbdhvn")


def revcomp(s):
    return s.translate(COMPLEMENT)[::-1]


def fold(c):
    c = c.upper()
    return "T" if c == "U" else c


def is_n(c):
    return c in "Nn"


def read_fasta(path):
    """identifier -> letters (case kept), identifier -> whole header."""
    seqs, headers, name = {}, {}, None
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">"):
            name = line[1:].split()[0]
            headers[name] = line[1:]
            seqs[name] = []
        elif name is not None:
            seqs[name].append(line.strip())
    return {k: "".join(v) for k, v in seqs.items()}, headers


def inputs(d):
    q, qh = read_fasta(d + "/query.fa")
    s, sh = read_fasta(d + "/subject.fa")
    return q, s, qh, sh


def kept_name(header):
    """The name forms 0-5 print: spaces and tabs become '_'."""
    return header.replace(" ", "_").replace("\t", "_")


def rows(path, skip=("#", "track ")):
    return [l.rstrip("\n").split("\t") for l in open(path)
            if l.strip() and not l.startswith(skip)]


class Problems:
    def __init__(self):
        self.n = 0

    def __call__(self, where, text):
        self.n += 1
        if self.n <= 20:
            print("%s: %s" % (where, text))

    def done(self, what, count):
        print("%d %s checked, %d problems" % (count, what, self.n))
        return 1 if self.n or count == 0 else 0


def column_counts(qletters, tletters, cigar):
    """matches, mismatches (different letters), inserted, deleted."""
    qi = ti = 0
    counts = [0, 0, 0, 0]
    for length, op in cigar:
        if op == "M":
            for k in range(length):
                same = fold(qletters[qi + k]) == fold(tletters[ti + k])
                counts[0 if same else 1] += 1
            qi += length
            ti += length
        elif op == "I":
            counts[2] += length
            qi += length
        else:
            counts[3] += length
            ti += length
    return counts


def check_paf(d, out6, out4, out2):
    q, s, qh, sh = inputs(d)
    paf, bed, tab = rows(out6), rows(out4), rows(out2)
    bad = Problems()
    if not len(paf) == len(bed) == len(tab):
        bad("form 6", "%d lines, forms 4 and 2 have %d and %d" % (len(paf), len(bed), len(tab)))
    if {r[4] for r in paf if len(r) > 4} != {"+", "-"}:
        bad("form 6", "the fixture has alignments on both strands")
    for n, (r, b, t) in enumerate(zip(paf, bed, tab), 1):
        where = "line %d" % n
        if len(r) != 16:
            bad(where, "%d columns, expected 12 and 4 tags" % len(r))
            continue
        qn, qlen, qs, qe, strand, tn, tlen, ts, te, res, blen, mapq = r[:12]
        qlen, qs, qe, tlen, ts, te, res, blen = map(int, (qlen, qs, qe, tlen, ts, te, res, blen))
        tags = r[12:]
        if qn not in q or tn not in s:
            bad(where, "names %r / %r are not identifiers of the inputs" % (qn, tn))
            continue
        if qlen != len(q[qn]) or tlen != len(s[tn]):
            bad(where, "sequence lengths differ")
        if not (0 <= qs < qe <= qlen and 0 <= ts < te <= tlen):
            bad(where, "ranges are not 0-based half-open within the lengths")
        if strand not in "+-" or mapq != "255":
            bad(where, "strand %r, mapping quality %r" % (strand, mapq))
        keys = [x[:5] for x in tags]
        if keys != ["NM:i:", "AS:i:", "ZE:f:", "cg:Z:"]:
            bad(where, "tags %r" % tags)
            continue
        nm, score = int(tags[0][5:]), int(tags[1][5:])
        float(tags[2][5:])
        cig = re.findall(r"(\d+)([MID])", tags[3][5:])
        if "".join(a + b for a, b in cig) != tags[3][5:] or not cig:
            bad(where, "CIGAR %r" % tags[3][5:])
            continue
        cigar = [(int(a), b) for a, b in cig]
        m = sum(x for x, op in cigar if op == "M")
        ins = sum(x for x, op in cigar if op == "I")
        dele = sum(x for x, op in cigar if op == "D")
        if m + ins != qe - qs or m + dele != te - ts:
            bad(where, "CIGAR lengths %d+%d / %d+%d do not span the intervals" % (m, ins, m, dele))
            continue
        ql = q[qn][qs:qe]
        if strand == "-":
            ql = revcomp(ql)   # the target aligns to the reverse-complemented query
        same, diff, i2, d2 = column_counts(ql, s[tn][ts:te], cigar)
        if res != same or blen != m + ins + dele or nm != diff + ins + dele:
            bad(where, "matches %d, block %d, NM %d; the letters give %d, %d, %d"
                % (res, blen, nm, same, m + ins + dele, diff + ins + dele))
        if score <= 0:
            bad(where, "score %d" % score)
        # The same alignment in form 4 (0-based ranges) and form 2 (identity).
        if b[0] != kept_name(qh[qn]) or (int(b[1]), int(b[2]), b[3], int(b[4]), int(b[5])) \
                != (qs, qe, strand, ts, te):
            bad(where, "form 4 has %r" % b[:6])
        if t[0] != kept_name(qh[qn]) or t[1] != kept_name(sh[tn]) \
                or "%.2f" % (100.0 * res / blen) != t[2]:
            bad(where, "identity %.2f, form 2 has %s" % (100.0 * res / blen, t[2]))
    return bad.done("PAF lines", len(paf))


DESCRIPTIONS = {"q0": "first query chunk", "q1": "second\tquery chunk",
                "s0": "first subject chunk", "s1": "second subject chunk"}


def sequences(with_n):
    query, subject, _ = display_plant.sequences()
    query = [(n, list(s)) for n, s in query]
    subject = [(n, list(s)) for n, s in subject]
    if with_n:
        # Inside the plants q0 100-500 / s0 150-550 and q1 500-850 / s1 550-900.
        for name, seq in query + subject:
            spots = {"q0": (180, 181, 182, 400), "q1": (700,),
                     "s0": (300, 301, 470), "s1": (620, 621)}[name]
            for k in spots:
                seq[k] = "n" if seq[k].islower() else "N"
    return ([(n + " " + DESCRIPTIONS[n], "".join(s)) for n, s in query],
            [(n + " " + DESCRIPTIONS[n], "".join(s)) for n, s in subject])


def psl_blocks(r):
    sizes = [int(x) for x in r[18].split(",") if x]
    qstarts = [int(x) for x in r[19].split(",") if x]
    tstarts = [int(x) for x in r[20].split(",") if x]
    return sizes, qstarts, tstarts


def check_psl(d, out5):
    """matches, misMatches, repMatches and nCount as PSL readers define them,
    counted from the letters of each line's blocks (query starts on the
    reverse complement for '-'); the four add up to the blocks' total."""
    q, s, qh, sh = inputs(d)
    ids = {kept_name(h): k for k, h in list(qh.items()) + list(sh.items())}
    lines = rows(out5, skip=("track ",))
    bad = Problems()
    seen = [0, 0, 0, 0]
    for n, r in enumerate(lines, 1):
        where = "line %d" % n
        qseq, tseq = q[ids[r[9]]], s[ids[r[13]]]
        if r[8] == "-":
            qseq = revcomp(qseq)
        sizes, qstarts, tstarts = psl_blocks(r)
        counts = [0, 0, 0, 0]   # matches, misMatches, repMatches, nCount
        for z, a, b in zip(sizes, qstarts, tstarts):
            for x, y in zip(qseq[a:a + z], tseq[b:b + z]):
                if is_n(x) or is_n(y):
                    counts[3] += 1
                elif fold(x) == fold(y):
                    counts[2 if x.islower() else 0] += 1
                else:
                    counts[1] += 1
        got = [int(x) for x in r[:4]]
        if got != counts:
            bad(where, "matches, misMatches, repMatches, nCount %r; the blocks hold %r"
                % (got, counts))
        if sum(got) != sum(sizes):
            bad(where, "the four counts add up to %d, the blocks to %d" % (sum(got), sum(sizes)))
        seen = [a + (b > 0) for a, b in zip(seen, counts)]
    if not all(seen[2:]):
        bad("form 5", "the fixture has soft-masked and N columns: %r" % seen)
    return bad.done("PSL lines", len(lines))


def check_maf(d, out7, out4):
    from Bio import AlignIO
    q, s, qh, sh = inputs(d)
    bed = rows(out4)
    alignments = list(AlignIO.parse(out7, "maf"))
    bad = Problems()
    if len(alignments) != len(bed):
        bad("form 7", "%d alignments, form 4 has %d lines" % (len(alignments), len(bed)))
    strands = set()
    for n, (a, b) in enumerate(zip(alignments, bed), 1):
        where = "alignment %d" % n
        recs = list(a)
        if len(recs) != 2 or recs[0].id not in s or recs[1].id not in q:
            bad(where, "rows %r: expected the subject, then the query" % [x.id for x in recs])
            continue
        got = []
        for rec, seqs in zip(recs, (s, q)):
            ann = rec.annotations
            chunk = seqs[rec.id]
            if ann["srcSize"] != len(chunk):
                bad(where, "%s: srcSize %d" % (rec.id, ann["srcSize"]))
            src = chunk if ann["strand"] == 1 else revcomp(chunk)
            start, size = ann["start"], ann["size"]
            letters = str(rec.seq).replace("-", "")
            if letters != src[start:start + size]:
                bad(where, "%s: the letters without gaps are not the chunk's over %d+%d (%s)"
                    % (rec.id, start, size, "+" if ann["strand"] == 1 else "-"))
            # Forward-strand range.
            lo = start if ann["strand"] == 1 else len(chunk) - start - size
            got.append((lo, lo + size, ann["strand"]))
        (ts, te, tstrand), (qs, qe, qstrand) = got
        strands.add(qstrand)
        if tstrand != 1:
            bad(where, "the subject row is on the reverse strand")
        want = (int(b[1]), int(b[2]), 1 if b[3] == "+" else -1, int(b[4]), int(b[5]))
        if (qs, qe, qstrand, ts, te) != want:
            bad(where, "ranges %r, form 4 has %r" % ((qs, qe, qstrand, ts, te), want))
    if strands != {1, -1}:
        bad("form 7", "the fixture has alignments on both strands")
    return bad.done("MAF alignments", len(alignments))


def check_maf_psl(out5, conv):
    """Every column of the PSL that maf-convert makes from form 7, but for the
    names (identifiers there) and the letter counts that it defines otherwise."""
    ours, theirs = rows(out5, skip=("track ",)), rows(conv)
    bad = Problems()
    if len(ours) != len(theirs):
        bad("maf-convert", "%d lines, form 5 has %d" % (len(theirs), len(ours)))
    for n, (a, b) in enumerate(zip(ours, theirs), 1):
        for k in [1] + list(range(4, 9)) + [10, 11, 12] + list(range(14, 21)):
            if a[k] != b[k]:
                bad("line %d" % n, "column %d: form 5 %r, maf-convert %r" % (k + 1, a[k], b[k]))
        if a[9].split("_")[0] != b[9] or a[13].split("_")[0] != b[13]:
            bad("line %d" % n, "names %r / %r" % (b[9], b[13]))
    return bad.done("PSL lines from maf-convert", len(theirs))


def check_identity(out5, out2):
    """Biopython's counts of each PSL line give the identity of form 2: its
    identical residues over the alignment columns (blocks and gap bases)."""
    import io
    from Bio import SearchIO
    tab = rows(out2)
    bad = Problems()
    lines = [l for l in open(out5).read().splitlines() if not l.startswith("track ")]
    if len(lines) != len(tab):
        bad("form 5", "%d lines, form 2 has %d" % (len(lines), len(tab)))
    for n, (line, t) in enumerate(zip(lines, tab), 1):
        hsp = SearchIO.read(io.StringIO(line + "\n"), "blat-psl")[0][0]
        columns = sum(hsp.query_span_all) + hsp.query_gap_num + hsp.hit_gap_num
        identity = "%.2f" % (100.0 * hsp.ident_num / columns)
        if identity != t[2]:
            bad("line %d" % n, "Biopython gives %s %%, form 2 %s %%" % (identity, t[2]))
    return bad.done("PSL lines read by Biopython", len(lines))


SVG = "{http://www.w3.org/2000/svg}"


def svg_parts(out8):
    """Root, frame rectangle and the line segments of each stroke colour."""
    import xml.etree.ElementTree as ET
    root = ET.parse(out8).getroot()   # raises on a document that is not well-formed
    frame = [r for r in root.iter(SVG + "rect") if r.get("fill") == "none"]
    segments = {}
    for p in root.iter(SVG + "path"):
        for m in re.finditer(r"M([\d.]+) ([\d.]+)L([\d.]+) ([\d.]+)", p.get("d", "")):
            segments.setdefault(p.get("stroke"), []).append(tuple(map(float, m.groups())))
    return root, frame, segments


def check_svg(d, out8, out6):
    """The picture follows the design: the longer file gets 1000 pixels and
    both axes the same bases per pixel (up to the rounding of the shorter
    one to whole pixels); query chunks along x and subject
    chunks along y in file order from the top left corner of the frame; each
    alignment (the lines of form 6) a segment from its start to its end
    corner, in one colour per strand."""
    q, s, qh, sh = inputs(d)
    bad = Problems()
    root, frame, segments = svg_parts(out8)
    if root.tag != SVG + "svg" or len(frame) != 1:
        bad("form 8", "not an SVG picture with one frame")
        return bad.done("pictures", 0)
    fx, fy, fw, fh = (float(frame[0].get(k)) for k in ("x", "y", "width", "height"))
    qtotal, stotal = sum(map(len, q.values())), sum(map(len, s.values()))
    scale = 1000.0 / max(qtotal, stotal)
    if (fw, fh) != (round(qtotal * scale), round(stotal * scale)):
        bad("frame", "%gx%g pixels for %d x %d bases" % (fw, fh, qtotal, stotal))
    if float(root.get("width")) < fx + fw or float(root.get("height")) < fy + fh:
        bad("form 8", "the frame lies outside the picture")
    title = "".join(root.find(SVG + "title").itertext())
    if "query.fa" not in title or "subject.fa" not in title:
        bad("title", repr(title))
    texts = {"".join(t.itertext()) for t in root.iter(SVG + "text")}
    if not set(q) | set(s) <= texts:
        bad("names", "chunk names missing from %r" % sorted(texts))
    offset, o = {}, 0
    for name in list(q) + list(s):
        if name == next(iter(s)):
            o = 0
        offset[name], o = o, o + len(q.get(name) or s[name])
    want = {"+": [], "-": []}
    for r in rows(out6):
        qs, qe = int(r[2]) + offset[r[0]], int(r[3]) + offset[r[0]]
        ts, te = int(r[7]) + offset[r[5]], int(r[8]) + offset[r[5]]
        # A reverse-strand alignment starts at the high end of its query range.
        corners = (qs, ts, qe, te) if r[4] == "+" else (qe, ts, qs, te)
        want[r[4]].append(tuple(in_frame(corners, fx, fy, fw / qtotal, fh / stotal)))
    by_colour = sorted(segments.items())
    found = {}
    for colour, segs in by_colour:
        for strand, expect in want.items():
            if sorted(expect) == sorted(near(segs, expect)):
                found[strand] = colour
    if len(by_colour) != 2 or set(found) != {"+", "-"} or found["+"] == found["-"]:
        bad("marks", "segments by colour %r do not match the alignments by strand %r"
            % (by_colour, want))
    return bad.done("pictures", 1)


def in_frame(corners, fx, fy, xscale, yscale):
    """Pixels of two corners; each axis scaled to its whole number of pixels."""
    x0, y0, x1, y1 = corners
    return (fx + x0 * xscale, fy + y0 * yscale, fx + x1 * xscale, fy + y1 * yscale)


def near(segs, expect):
    """The expected segments that a drawn one matches within a tenth of a pixel."""
    hits = []
    for e in expect:
        if any(all(abs(a - b) <= 0.051 for a, b in zip(e, g)) for g in segs):
            hits.append(e)
    return hits if len(segs) == len(expect) else []


def check_png(out8, shot):
    """Chromium's screenshot has the picture's size and shows both strands."""
    from PIL import Image
    root, _, segments = svg_parts(out8)
    size = (int(root.get("width")), int(root.get("height")))
    image = Image.open(shot).convert("RGB")
    bad = Problems()
    if image.size != size:
        bad("screenshot", "%r pixels, the picture is %r" % (image.size, size))
    pixels = list(image.getdata())
    if len(set(pixels)) < 3:
        bad("screenshot", "blank")
    for colour in segments:
        c = tuple(int(colour[k:k + 2], 16) for k in (1, 3, 5))
        close = sum(1 for p in pixels if sum(abs(a - b) for a, b in zip(p, c)) < 60)
        if close < 100:
            bad("screenshot", "%d pixels of the colour %s" % (close, colour))
    return bad.done("screenshots", 1)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "gen":
        query, subject = sequences(len(sys.argv) > 3 and sys.argv[3] == "N")
        display_plant.write_fasta(sys.argv[2] + "/query.fa", query)
        display_plant.write_fasta(sys.argv[2] + "/subject.fa", subject)
        return 0
    commands = {"paf": check_paf, "psl": check_psl, "maf": check_maf,
                "maf-psl": check_maf_psl, "identity": check_identity, "svg": check_svg,
                "png": check_png}
    if len(sys.argv) >= 2 and sys.argv[1] in commands:
        return commands[sys.argv[1]](*sys.argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
