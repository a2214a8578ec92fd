#!/usr/bin/env python3
"""Cost against genome size: kelp and its peers on simulated related pairs.

`bench.py scale` (or `bash bench/run.sh scale`) makes one pair per size
(5, 10, 20, 40, 80 Mb by default), runs every tool once per pair on the same
number of threads, scores each output against the pair's truth and writes
the scale section of bench/RESULTS.md. A run whose wall time, projected
from the smaller pairs on as many threads, passes --limit seconds, or whose
peak memory passes three quarters of the memory available, is not run and
is listed with its projection; a run that passes twice the limit is
stopped.

The pairs (make_pair): an ancestor of uniform random bases holding
interspersed repeats (copies of REPEAT_FAMILIES consensus sequences, each
copy a fragment diverged from its consensus), cut into blocks; the query is
the blocks in order with query-only random segments between them, the
subject the blocks evolved at SUB substitutions and INDEL indel events per
base, each block on a random strand and in a shuffled order, with
subject-only segments between them. truth.tsv lists each block on both
sequences, in the format of bench/simulate.py. The generator draws from
numpy's legacy RandomState, whose streams numpy keeps fixed, so a seed
always gives the same files. `scale.py OUTDIR MB` writes one pair.
"""
import datetime
import glob
import json
import math
import os
import subprocess
import sys

import bench
import score

SIZES = [5, 10, 20, 40, 80]
SEED = 2020
SUB = 0.15
INDEL = 0.02
QUERY_ONLY = 0.05  # of each genome, outside every homologous block
SUBJECT_ONLY = 0.05
BLOCK_MIN, BLOCK_MAX = 20000, 400000
REPEAT_SHARE = 0.10  # of the ancestor
REPEAT_FAMILIES = 40
REPEAT_LEN = (300, 6000)  # consensus lengths, log-uniform
REPEAT_DIVERGENCE = (0.02, 0.20)  # of a copy from its consensus

TOOLS = ["kelp", "kelp_auto", "kelp_auto_rates", "kelp_near", "last",
         "megablast", "minimap2"]
# -p auto told the pairs' own divergence, as minimap2 is told asm20
RATES = ["-m", str(round(SUB * 100)), "-i", str(round(INDEL * 100))]
AUTO = ("kelp_auto", "kelp_auto_rates")
TITLES = {"kelp": "kelp", "kelp_auto": "kelp `-p auto`",
          "kelp_auto_rates": "kelp `-p auto %s`" % " ".join(RATES),
          "kelp_near": "kelp `-x near`",
          "last": "LAST",
          "megablast": "megablast", "minimap2": "minimap2"}
DIR = os.path.join(bench.WORK, "scale")
BEGIN = "<!-- scale:begin (written by bench.py scale) -->"
END = "<!-- scale:end -->"


# ---------------------------------------------------------------- pairs

def evolve(rng, seq, sub, indel):
    """seq (codes 0-3 for ACGT) with substitutions, transitions twice as
    likely as transversions, and indel events after a base, half
    insertions of random bases and half deletions of the following bases,
    lengths geometric with mean 1.5 capped at 10."""
    import numpy as np
    n = len(seq)
    out = seq.copy()
    at = np.flatnonzero(rng.random_sample(n) < sub)
    u = rng.random_sample(len(at))
    # A=0 C=1 G=2 T=3: xor 2 is the transition, xor 1 and 3 transversions
    out[at] ^= np.where(u < 2 / 3, 2, np.where(u < 5 / 6, 1, 3)).astype(
        np.uint8)
    ev = np.flatnonzero(rng.random_sample(n) < indel)
    k = np.minimum(rng.geometric(2 / 3, len(ev)), 10)
    ins = rng.random_sample(len(ev)) < 0.5
    delta = np.zeros(n + 1, np.int32)
    ds = ev[~ins] + 1
    np.add.at(delta, np.minimum(ds, n), 1)
    np.add.at(delta, np.minimum(ds + k[~ins], n), -1)
    keep = np.cumsum(delta[:n]) == 0
    kept = out[keep]
    where = np.cumsum(keep)[ev[ins]]
    added = rng.randint(0, 4, int(k[ins].sum()), dtype=np.uint8)
    return np.insert(kept, np.repeat(where, k[ins]), added)


def revcomp(seq):
    return (3 - seq)[::-1]


def split_total(rng, total, parts):
    """parts non-negative lengths summing to total, from random cuts."""
    import numpy as np
    cuts = np.sort(rng.randint(0, total + 1, parts - 1))
    return np.diff(np.concatenate(([0], cuts, [total])))


def ancestor(rng, families, length):
    import numpy as np
    copies = []
    held = 0
    while held < REPEAT_SHARE * length:
        cons = families[rng.randint(len(families))]
        a = rng.randint(0, max(1, len(cons) - 100))
        b = rng.randint(min(len(cons), a + 100), len(cons) + 1)
        d = rng.uniform(*REPEAT_DIVERGENCE)
        c = evolve(rng, cons[a:b], d, d / 8)
        copies.append(revcomp(c) if rng.random_sample() < 0.5 else c)
        held += len(c)
    gaps = split_total(rng, max(0, length - held), len(copies) + 1)
    background = rng.randint(0, 4, int(gaps.sum()), dtype=np.uint8)
    pieces = []
    pos = 0
    for i, c in enumerate(copies):
        pieces.append(background[pos:pos + gaps[i]])
        pos += gaps[i]
        pieces.append(c)
    pieces.append(background[pos:])
    return np.concatenate(pieces)[:length]


def write_fasta(path, name, seq):
    import numpy as np
    width = 80
    letters = np.frombuffer(b"ACGT", np.uint8)[seq]
    full = len(letters) // width * width
    rows = np.empty((full // width, width + 1), np.uint8)
    rows[:, :width] = letters[:full].reshape(-1, width)
    rows[:, width] = ord("\n")
    with open(path + ".tmp", "wb") as f:
        f.write((">" + name + "\n").encode())
        f.write(rows.tobytes())
        if full < len(letters):
            f.write(letters[full:].tobytes() + b"\n")
    os.replace(path + ".tmp", path)


def make_pair(outdir, mb, seed=SEED):
    """Write OUTDIR/query.fa, subject.fa and truth.tsv for an MB Mb pair."""
    import numpy as np
    frng = np.random.RandomState(seed)  # the same families at every size
    lo, hi = math.log(REPEAT_LEN[0]), math.log(REPEAT_LEN[1])
    families = [frng.randint(0, 4, int(math.exp(frng.uniform(lo, hi))),
                             dtype=np.uint8) for _ in range(REPEAT_FAMILIES)]
    rng = np.random.RandomState(seed * 1000 + mb)
    size = mb * 1000000
    anc = ancestor(rng, families, int(size * (1 - QUERY_ONLY)))
    cuts = [0]
    while cuts[-1] < len(anc):
        cuts.append(min(len(anc), cuts[-1] + rng.randint(BLOCK_MIN,
                                                         BLOCK_MAX + 1)))
    blocks = [anc[a:b] for a, b in zip(cuts, cuts[1:])]
    n = len(blocks)

    qgaps = split_total(rng, size - len(anc), n + 1)
    query = []
    qpos = []
    pos = 0
    for i, b in enumerate(blocks):
        query.append(rng.randint(0, 4, qgaps[i], dtype=np.uint8))
        pos += qgaps[i]
        qpos.append(pos)
        query.append(b)
        pos += len(b)
    query.append(rng.randint(0, 4, qgaps[n], dtype=np.uint8))

    evolved = [evolve(rng, b, SUB, INDEL) for b in blocks]
    strands = ["-" if rng.random_sample() < 0.5 else "+" for _ in blocks]
    order = rng.permutation(n)
    sgaps = split_total(rng, int(size * SUBJECT_ONLY), n + 1)
    subject = []
    spos = [0] * n
    pos = 0
    for slot, i in enumerate(order):
        subject.append(rng.randint(0, 4, sgaps[slot], dtype=np.uint8))
        pos += sgaps[slot]
        spos[i] = pos
        subject.append(revcomp(evolved[i]) if strands[i] == "-"
                       else evolved[i])
        pos += len(evolved[i])
    subject.append(rng.randint(0, 4, sgaps[n], dtype=np.uint8))

    os.makedirs(outdir, exist_ok=True)
    write_fasta(os.path.join(outdir, "query.fa"), "simq",
                np.concatenate(query))
    write_fasta(os.path.join(outdir, "subject.fa"), "sims",
                np.concatenate(subject))
    with open(os.path.join(outdir, "truth.tsv.tmp"), "w") as f:
        f.write("#region\tqname\tqstart\tqend\tsname\tsstart\tsend\tstrand\n")
        for i in range(n):
            f.write("%d\tsimq\t%d\t%d\tsims\t%d\t%d\t%s\n" % (
                i, qpos[i], qpos[i] + len(blocks[i]), spos[i],
                spos[i] + len(evolved[i]), strands[i]))
    os.replace(os.path.join(outdir, "truth.tsv.tmp"),
               os.path.join(outdir, "truth.tsv"))


def pair_dir(mb):
    return os.path.join(DIR, "pair_%dMb" % mb)


def prepare(sizes):
    for mb in sizes:
        d = pair_dir(mb)
        if not os.path.exists(os.path.join(d, "truth.tsv")):
            print("making the %d Mb pair" % mb, flush=True)
            # in a process of its own: a child forked from a parent holding
            # the genomes would count them in its peak RSS
            subprocess.run([sys.executable, os.path.abspath(__file__), d,
                            str(mb)], check=True)


# ---------------------------------------------------------------- scoring

def homology_coverage(hits, truth, query_len):
    """Percentages of the homologous query bases covered by an alignment
    on the right block and strand of the subject, and of the query bases
    outside every block covered by any alignment (E <= score.EMAX where
    the tool prints E-values)."""
    import bisect
    blocks = sorted((r[1], r[2], r[4], r[5], r[6]) for r in truth)
    starts = [b[0] for b in blocks]
    on, inside, anywhere = [], [], []
    for h in hits:
        if not score.passes(h, score.EMAX):
            continue
        anywhere.append((h.qs, h.qe))
        k = bisect.bisect_right(starts, h.qe) - 1
        while k >= 0 and blocks[k][1] > h.qs:
            q0, q1, s0, s1, strand = blocks[k]
            piece = (max(h.qs, q0), min(h.qe, q1))
            inside.append(piece)
            if strand == h.strand and score.overlap(h.ss, h.se, s0, s1):
                on.append(piece)
            k -= 1
    homologous = sum(b[1] - b[0] for b in blocks)
    outside = query_len - homologous
    stray = score.union_length(anywhere) - score.union_length(inside)
    return (100.0 * score.union_length(on) / homologous,
            100.0 * stray / outside if outside else 0.0)


def seed_hit_check(err_path, q, s):
    """(seed hits counted in kelp's summary, q*s*strands*sum over seeds of
    2^-bits: the number expected by chance alone) or None."""
    hits = 0
    bits = []
    found = False
    with open(err_path, errors="replace") as f:
        for line in f:
            if "# single hit " in line and "total:" in line:
                hits += int(line.split("total:")[1].split()[0])
                found = True
            elif "seed[" in line and "weight =" in line:
                bits.append(int(line.split("weight =")[1].split()[0]))
    if not found or not bits:
        return None
    return hits, q * s * 2 * sum(2.0 ** -b for b in bits)


# ---------------------------------------------------------------- runs

def steps(tool, mb, threads):
    """[(label, argv, stdout file)], output format, files to delete after."""
    d = pair_dir(mb)
    q, s = os.path.join(d, "query.fa"), os.path.join(d, "subject.fa")
    odir = os.path.join(DIR, "out_%dMb" % mb)
    os.makedirs(odir, exist_ok=True)
    out = os.path.join(odir, tool + ".txt")
    t = str(threads)
    if tool.startswith("kelp"):
        seeds = ["-p", "auto"] if tool in AUTO else []
        if tool == "kelp_auto_rates":
            seeds += RATES
        if tool == "kelp_near":
            seeds = ["-x", "near"]
        return [("search", [bench.kelp_path(), "-d", "2", "-P", t] + seeds
                 + [q, s], out)], "blasttab", []
    if tool == "last":
        db = os.path.join(odir, "lastdb")
        return [("index", ["lastdb", "-P" + t, db, s], None),
                ("search", ["lastal", "-P" + t, "-f", "BlastTab", db, q],
                 out)], "blasttab", [db]
    if tool == "megablast":
        # blastn ignores -num_threads with -subject: it needs a database
        db = os.path.join(odir, "blastdb")
        return [("index", ["makeblastdb", "-in", s, "-dbtype", "nucl",
                           "-out", db], None),
                ("search", ["blastn", "-task", "megablast", "-num_threads",
                            t, "-query", q, "-db", db, "-outfmt", "6"],
                 out)], "blasttab", [db]
    if tool == "minimap2":
        return [("search", ["minimap2", "-t" + t, "-cx", "asm20", s, q],
                 out)], "paf", []
    raise ValueError(tool)


def record_path(tool, mb):
    return os.path.join(DIR, "results", "%dMb__%s.json" % (mb, tool))


def load(tool, mb):
    try:
        with open(record_path(tool, mb)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def save(rec):
    os.makedirs(os.path.join(DIR, "results"), exist_ok=True)
    path = record_path(rec["tool"], rec["mb"])
    with open(path + ".tmp", "w") as f:
        json.dump(rec, f, indent=1)
    os.replace(path + ".tmp", path)


def totals(rec):
    """wall s, user+sys s and peak RSS MiB over all steps of a run."""
    wall = sum(st["runs"][0]["wall"] for st in rec["steps"].values())
    cpu = sum(st["runs"][0]["user"] + st["runs"][0]["sys"]
              for st in rec["steps"].values())
    rss = max(st["runs"][0]["rss_kib"] for st in rec["steps"].values())
    return wall, cpu, rss / 1024.0


def fit(points):
    """Least-squares slope and intercept of log y against log x."""
    xs = [math.log(x) for x, _ in points]
    ys = [math.log(max(y, 1e-3)) for _, y in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    b = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx
    return b, my - b * mx


def measured(tool, sizes):
    """(mb, wall, cpu, rss, threads) of the completed runs of a tool."""
    pts = []
    for mb in sizes:
        rec = load(tool, mb)
        if rec and rec["status"] == "ok":
            pts.append((mb,) + totals(rec) + (rec["threads"],))
    return pts


def projection(tool, mb, sizes, threads):
    """Projected (wall, cpu, rss) at mb from the smaller completed runs on
    as many threads."""
    pts = [p for p in measured(tool, sizes) if p[0] < mb and p[4] == threads]
    if len(pts) < 2:
        return None
    res = []
    for k in (1, 2, 3):
        b, a = fit([(p[0], p[k]) for p in pts])
        res.append(math.exp(a) * mb ** b)
    return tuple(res)


def available_mib():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) / 1024.0
    return float("inf")


def accepts_auto():
    """Whether this kelp build knows `-p auto` (it refuses unknown seeds)."""
    d = pair_dir(min(SIZES))
    probe = os.path.join(DIR, "probe.fa")
    with open(os.path.join(d, "query.fa")) as f, open(probe, "w") as g:
        g.write(f.read(20000))
    r = subprocess.run([bench.kelp_path(), "-q", "-d", "2", "-p", "auto",
                        probe, probe], capture_output=True)
    return r.returncode == 0


def run_one(tool, mb, threads, limit, sizes):
    d = pair_dir(mb)
    q, s = os.path.join(d, "query.fa"), os.path.join(d, "subject.fa")
    rec = {"tool": tool, "mb": mb, "threads": threads,
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "load_before": os.getloadavg(),
           "version": bench.version("blastn" if tool == "megablast" else
                                    "kelp" if tool in AUTO else tool),
           "steps": {}}
    proj = projection(tool, mb, sizes, threads)
    # the machine is shared: leave a quarter of what is free to the others
    free = available_mib()
    if proj and (limit and proj[0] > limit or proj[2] > 0.75 * free):
        rec.update(status="projected", projected={
            "wall": proj[0], "cpu": proj[1], "rss_mib": proj[2],
            "available_mib": free})
        save(rec)
        print("%3d Mb %-10s not run: projected %.0f s wall, %.0f s "
              "user+sys (limit %d s), %.0f MiB (%.0f MiB available)" % (
                  mb, tool, proj[0], proj[1], limit, proj[2], free),
              flush=True)
        return
    todo, fmt, scratch = steps(tool, mb, threads)
    rec["status"] = "ok"
    for label, argv, out in todo:
        wall, user, sys_, rss, rc = bench.timed(argv, out, 2 * limit or None)
        rec["steps"][label] = {"argv": argv, "runs": [
            {"wall": wall, "user": user, "sys": sys_, "rss_kib": rss}]}
        if rc != 0:
            rec["status"] = "stopped" if rc < 0 else "failed"
            rec["exit"] = rc
            break
    for db in scratch:
        for path in glob.glob(db + ".*"):
            os.remove(path)
    rec["load_after"] = os.getloadavg()
    if rec["status"] == "ok":
        out = todo[-1][2]
        names = score.aliases(q, s)
        hits = [h._replace(qname=names.get(h.qname, h.qname),
                           sname=names.get(h.sname, h.sname))
                for h in score.READERS[fmt](out)]
        qlen = sum(score.fasta_lengths(q).values())
        slen = sum(score.fasta_lengths(s).values())
        cov, stray = homology_coverage(hits, score.read_truth(
            os.path.join(d, "truth.tsv")), qlen)
        rec["score"] = {"alignments": len(hits),
                        "alignments_emax": sum(1 for h in hits if
                                               score.passes(h, score.EMAX)),
                        "homology_covered": cov, "outside_covered": stray,
                        "with_evalues": fmt == "blasttab"}
        if tool.startswith("kelp"):
            rec["seed_hits"] = seed_hit_check(out + ".err", qlen, slen)
    save(rec)
    w, c, m = totals(rec)
    print("%3d Mb %-10s %s wall %.1f s, user+sys %.1f s, %.0f MiB%s" % (
        mb, tool, rec["status"], w, c, m,
        ", homology covered %.2f %%" % rec["score"]["homology_covered"]
        if "score" in rec else ""), flush=True)


def cmd_scale(a):
    sizes = [int(x) for x in a.sizes.split(",")]
    tools = a.tools.split(",")
    for t in tools:
        if t not in TOOLS:
            raise SystemExit("unknown tool %s (known: %s)" % (
                t, ",".join(TOOLS)))
    if not a.report:
        prepare(sorted(set(sizes) | {min(SIZES)}))
        if any(t in AUTO for t in tools) and not accepts_auto():
            print("this kelp build refuses -p auto: its columns are left "
                  "empty", flush=True)
            tools = [t for t in tools if t not in AUTO]
        for mb in sorted(sizes):
            for tool in tools:
                rec = load(tool, mb)
                if rec and rec["status"] != "projected" and not a.again:
                    continue
                run_one(tool, mb, a.threads, a.limit, sizes)
    report(SIZES)
    return 0


def add_arguments(p):
    p.add_argument("--sizes", default=",".join(map(str, SIZES)),
                   help="pair sizes in Mb, comma separated")
    p.add_argument("--tools", default=",".join(TOOLS))
    p.add_argument("--threads", type=int, default=8)
    p.add_argument("--limit", type=int, default=300,
                   help="wall s: a run projected past it (or past 3/4 of "
                   "the available memory) is not run, one past twice it is "
                   "stopped; 0: no limit")
    p.add_argument("--again", action="store_true",
                   help="run again the runs already measured")
    p.add_argument("--report", action="store_true",
                   help="only rewrite the section of RESULTS.md")


# ---------------------------------------------------------------- report

def fmt_load(rec):
    a = rec.get("load_before")
    b = rec.get("load_after")
    return "%.1f, %.1f" % (a[0], b[0]) if a and b else "-"


def rows(sizes, threads):
    lines = ["| pair | tool | wall s | user+sys s | peak RSS MiB | "
             "homology covered % | outside covered % | alignments | "
             "load before, after |", "|---" * 9 + "|"]
    for mb in sizes:
        for tool in TOOLS:
            rec = load(tool, mb)
            if not rec:
                continue
            head = "| %d Mb | %s%s |" % (mb, TITLES[tool], "" if rec[
                "threads"] == threads else " on %d threads" % rec["threads"])
            if rec["status"] == "projected":
                p = rec["projected"]
                rss = "-"
                if "rss_mib" in p:
                    rss = "projected %.0f (%.0f available)" % (
                        p["rss_mib"], p["available_mib"])
                lines.append(head + " not run: projected %.0f | projected "
                             "%.0f | %s | - | - | - | - |" % (
                                 p["wall"], p["cpu"], rss))
                continue
            w, c, m = totals(rec)
            if rec["status"] != "ok":
                why = " (%s)" % rec["reason"] if "reason" in rec else ""
                lines.append(head + " %s%s after %.0f | %.0f | %.0f | - | - "
                             "| - | %s |" % (rec["status"], why, w, c, m,
                                             fmt_load(rec)))
                continue
            sc = rec["score"]
            wall = "%.1f" % w
            if "index" in rec["steps"]:
                wall += " (index %.1f)" % rec["steps"]["index"]["runs"][0][
                    "wall"]
            lines.append(head + " %s | %.1f | %.0f | %.2f%s | %.3f | %d | "
                         "%s |" % (wall, c, m, sc["homology_covered"],
                                   "" if sc["with_evalues"] else
                                   " (unfiltered)", sc["outside_covered"],
                                   sc["alignments"], fmt_load(rec)))
    return lines


def exponents(sizes, threads):
    """user+sys over every run; wall over the runs on `threads` threads."""
    lines = ["| tool | pairs measured | exponent of user+sys time | "
             "exponent of wall time |", "|---|---|---|---|"]
    for tool in TOOLS:
        pts = measured(tool, sizes)
        if len(pts) < 2:
            continue
        walls = [(p[0], p[1]) for p in pts if p[4] == threads]
        lines.append("| %s | %s Mb | %.2f | %s |" % (
            TITLES[tool], ", ".join(str(p[0]) if p[4] == threads else
                                    "%d (%d threads)" % (p[0], p[4])
                                    for p in pts),
            fit([(p[0], p[2]) for p in pts])[0],
            "%.2f" % fit(walls)[0] if len(walls) > 1 else "-"))
    return lines


def targets(sizes):
    """The -p auto targets, met or missed, or why they are not measured:
    at the default -m/-i and told the pairs' rates."""
    out = []
    for tool in AUTO:
        out += targets_of(tool, sizes)
    return out


def targets_of(tool, sizes):
    name = TITLES[tool]
    auto = [(p[0], p[1], p[2]) for p in measured(tool, sizes)]
    if len(auto) < 2:
        return ["- %s: not measured." % name]
    out = []
    b = fit([(m, c) for m, _, c in auto])[0]
    span = "%d to %d Mb" % (auto[0][0], auto[-1][0])
    out.append("- %s exponent of user+sys time <= 1.2 from 5 to "
               "80 Mb: %.2f over %s: %s." % (
                   name, b, span, "met" if b <= 1.2 and span == "5 to 80 Mb"
                   else "met over the pairs measured" if b <= 1.2
                   else "missed"))
    ka, la = load(tool, 40), load("last", 40)
    if ka and la and ka["status"] == la["status"] == "ok":
        kw, _, km = totals(ka)
        lw, _, lm = totals(la)
        kc = ka["score"]["homology_covered"]
        lc = la["score"]["homology_covered"]
        # coverage equal within 0.01 point of the homologous bases
        out.append("- %s, 40 Mb wall <= LAST's (index included) at equal "
                   "or better coverage (within 0.01 point): %.1f s against "
                   "%.1f s, %.3f %% against %.3f %%: %s." % (
                       name, kw, lw, kc, lc,
                       "met" if kw <= lw and kc >= lc - 0.01 else "missed"))
        out.append("- %s, 40 Mb peak memory <= LAST's: %.0f MiB against "
                   "%.0f MiB: %s." % (name, km, lm,
                                      "met" if km <= lm else "missed"))
    else:
        out.append("- %s, 40 Mb against LAST: not measured." % name)
    return out


def seed_lines(sizes):
    out = []
    for mb in sizes:
        for tool in ("kelp",) + AUTO:
            rec = load(tool, mb)
            if rec and rec.get("seed_hits"):
                got, want = rec["seed_hits"]
                out.append("| %d Mb | %s | %d | %.0f | %.3f |" % (
                    mb, TITLES[tool], got, want, got / want))
    if not out:
        return []
    return ["| pair | tool | seed hits (summary) | q·s·2·Σ 2^-bits | "
            "ratio |", "|---|---|---|---|---|"] + out


def report(sizes):
    recs = [r for r in (load(t, mb) for t in TOOLS for mb in sizes) if r]
    ran = [r for r in recs if r["status"] != "projected"]
    if not ran:
        print("no scale run measured yet")
        return
    loads = [r["load_before"][0] for r in ran] + [r["load_after"][0]
                                                  for r in ran]
    dates = sorted(r["date"] for r in ran)
    threads = max(set(r["threads"] for r in ran),
                  key=[r["threads"] for r in ran].count)
    versions = {}
    for r in ran:
        versions[TITLES[r["tool"]]] = r["version"]
    out = [BEGIN, "",
           "### Genome pairs of 5 to 80 Mb (`bash bench/run.sh scale`)", "",
           "Measured %s to %s on %s: %d cores (nproc), %s; load average "
           "(1 min) %.1f to %.1f around the runs, so user+sys is the "
           "steadier figure. One run of each. Versions: %s." % (
               dates[0], dates[-1], os.uname().nodename, os.cpu_count(),
               bench.mem_total(), min(loads), max(loads),
               "; ".join("%s: %s" % kv for kv in sorted(versions.items()))),
           "",
           "Every tool on %d threads: `kelp -d 2 -P %d Q S` (and with `-p "
           "auto`, and with `-p auto %s`, the pairs' own rates); `lastdb -P%d` then `lastal -P%d -f BlastTab`; "
           "`makeblastdb` then `blastn -task megablast -num_threads %d "
           "-outfmt 6` (blastn ignores `-num_threads` with `-subject`); "
           "`minimap2 -t%d -cx asm20 S Q`. Wall, user+sys and peak RSS "
           "include the index step." % ((threads, threads, " ".join(RATES))
                                       + (threads,) * 4), "",
           "Pairs (`bench/scale.py`, seed %d): the query is an ancestor of "
           "uniform random bases with %d %% interspersed repeats (%d "
           "families of %d-%d bp, copies fragments of them diverged by "
           "%d-%d %%), cut into blocks of %d-%d kb, with %d %% query-only "
           "bases between the blocks; the subject is the blocks evolved at "
           "%d %% substitutions (transitions twice as likely) and %d %% "
           "indel events per base, each on a random strand, shuffled, with "
           "%d %% subject-only bases between them. Homology covered: "
           "homologous query bases inside an alignment at E <= 1e-3 (all "
           "alignments for minimap2) that lies on the right block and "
           "strand of the subject; outside covered: query-only bases inside "
           "any such alignment. Runs projected past the `--limit` (wall s) "
           "from the fit of the smaller pairs are not run." % (
               SEED, REPEAT_SHARE * 100, REPEAT_FAMILIES, REPEAT_LEN[0],
               REPEAT_LEN[1], REPEAT_DIVERGENCE[0] * 100,
               REPEAT_DIVERGENCE[1] * 100, BLOCK_MIN // 1000,
               BLOCK_MAX // 1000, QUERY_ONLY * 100, SUB * 100, INDEL * 100,
               SUBJECT_ONLY * 100), ""]
    out += rows(sizes, threads) + [""]
    out += ["Fitted exponent of time in genome size (least squares of log "
            "time against log size over the pairs run):", ""]
    out += exponents(sizes, threads) + [""]
    out += ["Targets of `-p auto`:", ""] + targets(sizes) + [""]
    sl = seed_lines(sizes)
    if sl:
        out += ["Seed hits counted by kelp's summary against the number "
                "expected by chance alone: both lengths, two strands, and "
                "per seed 2^-bits of its key:", ""] + sl + [""]
    out.append(END)
    path = os.path.join(bench.BENCH, "RESULTS.md")
    bench.write_section(BEGIN, END, "Genome pairs of 5 to 80 Mb (`bash bench/run.sh scale`)", out)
    print("\n".join(out[out.index("| pair | tool | wall s | user+sys s | "
                                  "peak RSS MiB | homology covered % | "
                                  "outside covered % | alignments | "
                                  "load before, after |"):]))
    print("wrote the scale section of " + path)


if __name__ == "__main__":
    make_pair(sys.argv[1], int(sys.argv[2]))
