#!/usr/bin/env python3
"""Form 8 with many query chunks.

  svg_chunks.py gen DIR            write DIR/subject.fa (chunks s1, s2 of 150
                                   and 50 kb), DIR/query.fa (the subject cut
                                   into wide pieces of 8-10 kb, each followed
                                   by four to six narrow ones of 250-400
                                   bases, some reverse complemented, in a
                                   shuffled order) and DIR/wide.fa (the wide
                                   pieces alone), with a fixed seed
  svg_chunks.py many DIR OUT8      the picture of query.fa against subject.fa
  svg_chunks.py few DIR OUT8       the picture of wide.fa against subject.fa

Each piece is a copy of the subject, so its best alignment starts where it
was cut, and the pieces together cover the subject once: drawn in the order
of their best place, every alignment lies on the main diagonal.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_genseq import Lcg, random_seq, revcomp, write  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
ORDERED = "in the order of their best place on y"


def pieces(g, length, start):
    """(start, length, wide) of consecutive pieces covering `length`."""
    out, at = [], 0
    while at < length:
        out.append([at, 8000 + g.next(2001), True])
        at += out[-1][1]
        for _ in range(4 + g.next(3)):
            out.append([at, 250 + g.next(151), False])
            at += out[-1][1]
    # the last pieces end at the end: one too short to align is left out
    while out[-1][0] + 250 > length:
        out.pop()
    out[-1][1] = length - out[-1][0]
    return [(start + a, n, wide) for a, n, wide in out]


def layout(d):
    """name -> (source start on the subject axis, length, wide), from the
    descriptions of query.fa; and the subject length."""
    got = {}
    for line in open(os.path.join(d, "query.fa")):
        if line.startswith(">"):
            name, src, n, wide = line[1:].split()
            got[name] = (int(src[4:]), int(n[4:]), wide == "wide")
    total = sum(len(l.strip()) for l in open(os.path.join(d, "subject.fa"))
                if not l.startswith(">"))
    return got, total


def gen(d):
    g = Lcg(20261225)
    os.makedirs(d, exist_ok=True)
    s1, s2 = random_seq(g, 150000), random_seq(g, 50000)
    write(os.path.join(d, "subject.fa"), [("s1", s1), ("s2", s2)])
    axis = s1 + s2
    cut = pieces(g, len(s1), 0) + pieces(g, len(s2), len(s1))
    order = list(range(len(cut)))
    for i in range(len(order) - 1, 0, -1):
        j = g.next(i + 1)
        order[i], order[j] = order[j], order[i]
    chunks = []
    for k, i in enumerate(order):
        a, n, wide = cut[i]
        seq = axis[a:a + n]
        if g.next(3) == 0:
            seq = revcomp(seq)
        chunks.append(("p%03d src=%d len=%d %s" % (k, a, n, "wide" if wide else "narrow"), seq))
    write(os.path.join(d, "query.fa"), chunks)
    write(os.path.join(d, "wide.fa"), [c for c in chunks if c[0].endswith(" wide")])


class Picture:
    def __init__(self, out8):
        self.root = ET.parse(out8).getroot()
        frame = [r for r in self.root.iter(SVG + "rect") if r.get("fill") == "none"]
        self.fx, self.fy, self.fw, self.fh = (float(frame[0].get(k))
                                              for k in ("x", "y", "width", "height"))
        self.texts = [("".join(t.itertext()), t) for t in self.root.iter(SVG + "text")]
        self.segments, self.xbounds, self.ybounds = [], [], []
        for g in self.root.iter(SVG + "g"):
            for p in g.iter(SVG + "path"):
                for m in re.finditer(r"M([\d.]+) ([\d.]+)([vh])", p.get("d", "")):
                    x, y = float(m.group(1)), float(m.group(2))
                    (self.xbounds if m.group(3) == "v" else self.ybounds).append(
                        x if m.group(3) == "v" else y)
        for p in self.root.iter(SVG + "path"):
            for m in re.finditer(r"M([\d.]+) ([\d.]+)L([\d.]+) ([\d.]+)", p.get("d", "")):
                self.segments.append(tuple(map(float, m.groups())))
        self.title = "".join(t for t, e in self.texts if e.get("font-size") == "13")

    def name_x(self, name):
        """x of the chunk name drawn above the frame, or None."""
        for t, e in self.texts:
            if t == name and e.get("y") == "%d" % (self.fy - 6):
                return float(e.get("x"))
        return None


def check_many(d, out8):
    chunks, total = layout(d)
    p = Picture(out8)
    bad = []
    scale = p.fw / total
    if abs(p.fh / total - scale) > 1e-3:
        bad.append("the axes differ in scale")
    if ORDERED not in p.title:
        bad.append("title %r does not say the chunks are ordered" % p.title)
    # order: every alignment on the main diagonal (its middle, for the
    # reverse-complemented pieces drawn from their high end); chance
    # alignments of less than a pixel aside
    long = [s for s in p.segments if abs(s[2] - s[0]) >= 1]
    off = [s for s in long if abs((s[0] + s[2]) / 2 - p.fx - ((s[1] + s[3]) / 2 - p.fy)) > 1.5]
    if len(long) < len(chunks) or off:
        bad.append("%d segments, %d off the diagonal: %r" % (len(long), len(off), off[:3]))
    # names: the wide pieces' in their middle, none of the narrow ones
    for name, (src, n, wide) in sorted(chunks.items()):
        x = p.name_x(name)
        if wide and (x is None or abs(x - (p.fx + (src + n / 2) * scale)) > 0.6):
            bad.append("name %s at %r, want %.1f" % (name, x, p.fx + (src + n / 2) * scale))
        if not wide and x is not None:
            bad.append("name %s drawn in %.1f pixels" % (name, n * scale))
    # boundaries: beside a wide piece only, and beside every one
    want = sorted({p.fx + a * scale for src, n, wide in chunks.values() if wide
                   for a in (src, src + n) if 0 < a < total})
    got = sorted(p.xbounds)
    if len(got) != len(want) or any(abs(a - b) > 0.15 for a, b in zip(got, want)):
        bad.append("x boundaries %r, want %r" % (got[:8], want[:8]))
    # ticks along the whole axis: 20k steps on x; 10k on y, through s2 too
    ticks = {"%dk" % (v // 1000) for v in range(20000, total, 20000)}
    xl = {t for t, e in p.texts if e.get("y") == "%d" % (p.fy + p.fh + 16)}
    if xl != ticks:
        bad.append("x tick labels %r" % sorted(xl))
    yl = {t: float(e.get("y")) for t, e in p.texts if e.get("text-anchor") == "end"}
    want_y = {"%dk" % (v // 1000): p.fy + v * scale + 4 for v in range(10000, total, 10000)}
    if set(yl) != set(want_y) or any(abs(yl[k] - want_y[k]) > 0.15 for k in want_y):
        bad.append("y tick labels %r" % sorted(yl.items()))
    return bad


def check_few(d, out8):
    chunks, total = layout(d)
    p = Picture(out8)
    bad = []
    if ORDERED in p.title:
        bad.append("title %r: a few chunks keep their file order" % p.title)
    names = [l[1:].split()[0] for l in open(os.path.join(d, "wide.fa")) if l.startswith(">")]
    xs = [p.name_x(n) for n in names]
    if None in xs or xs != sorted(xs):
        bad.append("names not in file order: %r" % xs[:6])
    return bad


def main():
    if sys.argv[1] == "gen":
        gen(sys.argv[2])
        return 0
    bad = (check_many if sys.argv[1] == "many" else check_few)(sys.argv[2], sys.argv[3])
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
