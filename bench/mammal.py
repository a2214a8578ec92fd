#!/usr/bin/env python3
"""A chromosome of a relative against a whole mammal-sized genome:
`bash bench/run.sh mammal`.

The simulated 3 Gb soft-masked genome of bench/big_subject.sh, and a 150 Mb
chromosome of a relative (`genome_sim relative`: syntenic blocks at 15 %
substitutions and 2 % indels, the genome's repeat families, the same soft
masking, and regions at 25-30 % planted in the relative's own stretches;
its truth beside it). kelp with `-x near` and `-x genome` at the default
-P, the chromosome as the query: wall, user+sys, peak RSS, the homology
covered (letters of the blocks unmasked in both genomes, inside an
alignment at E <= 1e-3 lying on the right block, chromosome and strand),
and the planted regions found (one alignment at E <= 1e-3 covering half of
the region on both sides). `--piece MB` runs on the first MB Mb of the
chromosome instead (its truth cut alike). LAST beside it: `lastdb -uNEAR
-c -R11` of the chromosome (the side that fits in memory), then `lastal -f
BlastTab` on 4 threads with the genome as its query.

A run is skipped when the fit of the runs already made projects more than
--limit seconds of wall for it; the projection of a mammalian pair (24
chromosomes of a 3 Gb genome against a 2.7 Gb genome) is made from the
measured rate per letter pair, and from a fit of processor time on query
letters at the measured subject where two sizes were run.

Files: the genome in $KELP_BIG_DATA (default bench/work/big), the relative
in $KELP_MAMMAL_DATA (default bench/work/mammal), runs under
bench/work/mammal_runs. With $KELP_BENCH_LOCK set, each run holds an
exclusive flock on that file.
"""
import bisect
import datetime
import json
import os
import subprocess
import sys

import bench
import memory

LETTERS = 150000000
TOOLS = ["near", "genome", "last"]
TITLES = {"near": "kelp `-x near`", "genome": "kelp `-x genome`",
          "last": "LAST"}
RUNS = os.path.join(bench.WORK, "mammal_runs")
BEGIN = "<!-- mammal:begin (written by bench.py mammal) -->"
END = "<!-- mammal:end -->"
EVALUE = 1e-3
# the mammalian pair of the projection
PAIR_QUERY = 3.0e9      # 24 chromosomes
PAIR_SUBJECT = 2.7e9
PAIR_LARGEST = 2.49e8   # the largest of the 24 chromosomes


def data_dir():
    return os.environ.get("KELP_MAMMAL_DATA",
                          os.path.join(bench.WORK, "mammal"))


def relative_files(letters=LETTERS):
    """(fasta, truth, homology bits) of the chromosome, made when missing."""
    d = data_dir()
    fa = os.path.join(d, "relative_%d.fa" % letters)
    truth = os.path.join(d, "truth_%d.tsv" % letters)
    bits = os.path.join(d, "homology_%d.bits" % letters)
    if not all(os.path.exists(p) and os.path.getsize(p) for p in
               (fa, truth, bits)):
        _, genome = memory.big_files()
        os.makedirs(d, exist_ok=True)
        sim = os.path.join(d, "genome_sim")
        subprocess.run(["g++", "-O2", "-std=c++20", "-o", sim,
                        os.path.join(bench.BENCH, "genome_sim.cpp")],
                       check=True)
        subprocess.run([sim, "relative", "2026", genome, str(letters),
                        fa + ".tmp", truth + ".tmp", bits + ".tmp"],
                       check=True)
        for p in (fa, truth, bits):
            os.replace(p + ".tmp", p)
    return fa, truth, bits


def piece_files(mb):
    """The first mb Mb of the chromosome, with the truth inside them."""
    fa, truth, bits = relative_files()
    if not mb:
        return fa, truth, bits
    n = int(mb * 1000000)
    d = data_dir()
    pfa = os.path.join(d, "piece_%d.fa" % n)
    ptruth = os.path.join(d, "piece_%d.tsv" % n)
    pbits = os.path.join(d, "piece_%d.bits" % n)
    if all(os.path.exists(p) and os.path.getsize(p) for p in
           (pfa, ptruth, pbits)):
        return pfa, ptruth, pbits
    with open(fa) as f, open(pfa + ".tmp", "w") as out:
        head = f.readline()
        out.write(head)
        have = 0
        for line in f:
            line = line.rstrip("\n")
            take = line[:n - have]
            if take:
                out.write(take + "\n")
            have += len(take)
            if have >= n:
                break
    with open(truth) as f, open(ptruth + ".tmp", "w") as out:
        for line in f:
            x = line.split("\t")
            if line.startswith("#") or int(x[2]) <= n:
                out.write(line)
    with open(bits, "rb") as f, open(pbits + ".tmp", "wb") as out:
        b = bytearray(f.read((n + 7) // 8))
        if n % 8:
            b[-1] &= (1 << (n % 8)) - 1
        out.write(b)
    for p in (pfa, ptruth, pbits):
        os.replace(p + ".tmp", p)
    return pfa, ptruth, pbits


def letters_of(fa):
    n = 0
    with open(fa) as f:
        for line in f:
            if not line.startswith(">"):
                n += len(line) - 1
    return n


def genome_letters(genome):
    """Letters of the genome, counted once and kept beside it."""
    keep = genome + ".letters"
    if os.path.exists(keep) and os.path.getmtime(keep) >= \
            os.path.getmtime(genome):
        with open(keep) as f:
            return int(f.read())
    n = letters_of(genome)
    with open(keep, "w") as f:
        f.write("%d\n" % n)
    return n


# ---------------------------------------------------------------- scoring

def read_tab(path, swap):
    """[(rel start, rel end, genome chrom, genome start, genome end, strand,
    E)] of a BlastTab file; swap when the relative is the subject."""
    res = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            x = line.rstrip("\n").split("\t")
            if len(x) < 12:
                continue
            qs, qe, ss, se = int(x[6]), int(x[7]), int(x[8]), int(x[9])
            strand = "-" if (qs > qe) != (ss > se) else "+"
            qa, qb = min(qs, qe) - 1, max(qs, qe)
            sa, sb = min(ss, se) - 1, max(ss, se)
            ev = float(x[10])
            if swap:
                res.append((sa, sb, x[0], qa, qb, strand, ev))
            else:
                res.append((qa, qb, x[1], sa, sb, strand, ev))
    return res


def read_truth(path):
    blocks, planted = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            x = line.rstrip("\n").split("\t")
            rec = (int(x[1]), int(x[2]), x[3], int(x[4]), int(x[5]), x[6])
            (blocks if x[0] == "block" else planted).append(rec)
    return sorted(blocks), sorted(planted)


def score(path, swap, truth, bits, letters):
    import numpy as np
    blocks, planted = read_truth(truth)
    hom = np.unpackbits(np.fromfile(bits, np.uint8),
                        bitorder="little")[:letters].astype(bool)
    covered = np.zeros(letters, bool)
    bstarts = [b[0] for b in blocks]
    pstarts = [p[0] for p in planted]
    found = set()
    aligns = kept = off = 0
    for a, b, chrom, ga, gb, strand, ev in read_tab(path, swap):
        aligns += 1
        if ev > EVALUE:
            continue
        kept += 1
        right = False
        i = bisect.bisect_right(bstarts, b) - 1
        while i >= 0 and blocks[i][1] > a:
            ra, rb, bc, ba, bb, bs = blocks[i]
            if bc == chrom and bs == strand and ga < bb and gb > ba:
                covered[max(a, ra):min(b, rb)] = True
                right = True
            i -= 1
        i = bisect.bisect_right(pstarts, b) - 1
        while i >= 0 and planted[i][1] > a:
            ra, rb, pc, pa, pb, ps = planted[i]
            if pc == chrom and ps == strand:
                right = True
                if 2 * (min(b, rb) - max(a, ra)) >= rb - ra and \
                        2 * (min(gb, pb) - max(ga, pa)) >= pb - pa:
                    found.add(i)
            i -= 1
        off += not right
    total = int(hom.sum())
    return {"alignments": aligns, "kept": kept, "off_truth": off,
            "homology": total, "covered": int((hom & covered).sum()),
            "coverage": 100.0 * int((hom & covered).sum()) / max(total, 1),
            "planted": len(planted), "found": len(found)}


# ---------------------------------------------------------------- runs

def tag(tool, mb):
    return "%s_%s" % (tool, ("%gMb" % mb) if mb else "full")


def record_path(tool, mb):
    return os.path.join(RUNS, tag(tool, mb) + ".json")


def load(tool, mb):
    try:
        with open(record_path(tool, mb)) as f:
            return json.load(f)
    except OSError:
        return None


def steps(tool, q, genome, odir, options=()):
    out = os.path.join(odir, tool + ".tab")
    if tool in ("near", "genome"):
        return [([bench.kelp_path(), "-d", "2", "-x", tool] + list(options) +
                 [q, genome], out)]
    db = os.path.join(odir, "lastdb")
    return [(["lastdb", "-P%d" % os.cpu_count(), "-uNEAR", "-c", "-R11", db,
              q], None),
            (["lastal", "-P" + memory.LAST_BIG, "-f", "BlastTab", db, genome],
             out)]


def projected_wall(tool, qletters):
    """Wall s for qletters from the runs made (linear in query letters)."""
    pts = [(r["qletters"], r["wall"]) for r in
           (load(tool, mb) for mb in all_sizes()) if r]
    if not pts:
        return None
    q0, w0 = max(pts)
    return w0 * qletters / q0


def all_sizes():
    try:
        names = os.listdir(RUNS)
    except OSError:
        return []
    sizes = set()
    for n in names:
        if n.endswith(".json"):
            s = n[:-5].split("_", 1)[1]
            sizes.add(0 if s == "full" else float(s[:-2]))
    return sorted(sizes)


def run_one(tool, mb, limit, options=()):
    q, truth, bits = piece_files(mb)
    _, genome = memory.big_files()
    qletters = letters_of(q)
    guess = projected_wall(tool, qletters)
    if guess is not None and guess > limit and not load(tool, mb):
        print("%s on %s: projected %.0f s of wall, past --limit %d s: not "
              "run" % (TITLES[tool], tag(tool, mb), guess, limit), flush=True)
        return None
    odir = os.path.join(RUNS, tag(tool, mb))
    os.makedirs(odir, exist_ok=True)
    rec = {"tool": tool, "mb": mb, "qletters": qletters,
           "sletters": genome_letters(genome),
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "version": bench.version("kelp" if tool != "last" else "last"),
           "steps": []}
    rec["options"] = list(options) if tool != "last" else []
    memory.run_steps(rec, steps(tool, q, genome, odir, rec["options"]), True)
    if tool != "last":
        with open(rec["output"] + ".err") as f:
            rec["summary"] = [line.rstrip("\n") for line in f
                              if line.startswith(("  seed", "  threads",
                                                  "  -O limit"))]
    rec["score"] = score(rec["output"], tool == "last", truth, bits,
                         qletters)
    with open(record_path(tool, mb), "w") as f:
        json.dump(rec, f, indent=1)
    print_rec(rec)
    return rec


def title(r):
    return " ".join([TITLES[r["tool"]]] + ["`%s`" % " ".join(r["options"])]
                    if r.get("options") else [TITLES[r["tool"]]])


def print_rec(r):
    s = r["score"]
    print("%-16s %-8s wall %7.1f s  user+sys %8.1f s  peak %7.0f MiB  "
          "covered %.2f %%  planted %d/%d  off %d  load %.1f, %.1f" % (
              title(r), "%g Mb" % (r["qletters"] / 1e6), r["wall"],
              r["cpu"], r["peak_mib"], s["coverage"], s["found"],
              s["planted"], s["off_truth"], r["load_before"],
              r["load_after"]), flush=True)


# ---------------------------------------------------------------- report

def projection(tool):
    """Processor hours and peak GiB projected for the mammalian pair."""
    recs = sorted((r for r in (load(tool, mb) for mb in all_sizes()) if r),
                  key=lambda r: r["qletters"])
    if not recs:
        return None
    big = recs[-1]
    recs = [r for r in recs if r["version"] == big["version"]]  # one tree
    rate = big["cpu"] / (big["qletters"] * big["sletters"])
    by_pairs = rate * PAIR_QUERY * PAIR_SUBJECT / 3600
    fit = None
    peak = big["peak_mib"] / 1024
    if len(recs) > 1 and recs[-2]["qletters"] < big["qletters"]:
        small = recs[-2]  # the two largest: the nearest to chromosomes
        # processor time = a + b * query letters at the measured subject;
        # the subject's share scaled to the pair's subject
        b = (big["cpu"] - small["cpu"]) / (big["qletters"] -
                                            small["qletters"])
        a = big["cpu"] - b * big["qletters"]
        scale = PAIR_SUBJECT / big["sletters"]
        fit = (24 * a + b * PAIR_QUERY) * scale / 3600
        # peak = m + n * query letters (the subject's letters in m)
        n = (big["peak_mib"] - small["peak_mib"]) / (big["qletters"] -
                                                     small["qletters"])
        m = big["peak_mib"] - n * big["qletters"]
        peak = (m * scale + n * PAIR_LARGEST) / 1024
    return {"rate": rate, "hours": by_pairs, "fit_hours": fit,
            "peak_gib": peak, "from": [r["qletters"] for r in recs]}


def report():
    recs = [r for r in (load(t, mb) for t in TOOLS for mb in all_sizes())
            if r]
    if not recs:
        print("no mammal run measured yet")
        return
    dates = sorted(r["date"] for r in recs)
    out = [BEGIN, "", "### A 150 Mb chromosome against a 3 Gb genome "
           "(`bash bench/run.sh mammal`)", "",
           "Measured %s to %s on %s: %d cores (nproc), %s, shared with "
           "other work (load average of 1 min before and after each run "
           "in the last column). One run of each. %s." % (
               dates[0], dates[-1], os.uname().nodename, os.cpu_count(),
               bench.mem_total(), "; ".join(sorted(set(
                   "%s: %s" % ("LAST" if r["tool"] == "last" else "kelp",
                               r["version"]) for r in recs)))), "",
           "The genome: `genome_sim 2026 3000000000 24 1000000` (24 "
           "chromosomes, 45 %% interspersed repeats and 3 %% simple repeats "
           "soft-masked, gaps of N). The relative: `genome_sim relative "
           "2026 genome.fa %d`: syntenic blocks of 50 kb-2 Mb of the "
           "genome's longest chromosomes in order, 30 %% inverted, at 15 %% "
           "substitutions and 2 %% indel events per letter, new copies of "
           "the genome's repeat families every 50 kb, masking carried; "
           "10-100 kb of its own sequence between blocks, each with one or "
           "two planted 0.5-3 kb copies of mostly unmasked stretches of "
           "three other chromosomes at 25-30 %% substitutions and 2 %% "
           "indels. Pieces are the first letters of the chromosome. "
           "Homology covered: letters of the blocks unmasked in both "
           "genomes inside an alignment at E <= 1e-3 on the right block "
           "and strand; planted found: one alignment at E <= 1e-3 covering "
           "half of the region on both sides; off the truth: alignments at "
           "E <= 1e-3 on neither a block nor a planted region." % LETTERS,
           "",
           "`kelp -d 2 -x near|genome chromosome.fa genome.fa` at the "
           "default -P; LAST: `lastdb -P%d -uNEAR -c -R11 db chromosome.fa` "
           "then `lastal -P%s -f BlastTab db genome.fa` (times summed; "
           "lastal holds a batch of whole query chromosomes per thread, "
           "10.9 GB after 26 s at -P 15)." % (os.cpu_count(), memory.LAST_BIG),
           "",
           "| query | tool | wall s | user+sys s | peak RSS MiB | homology "
           "covered % | planted found | alignments (E <= 1e-3) | off the "
           "truth | tree | load before, after |",
           "|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in sorted(recs, key=lambda r: (r["qletters"],
                                         TOOLS.index(r["tool"]))):
        s = r["score"]
        out.append("| %.0f Mb | %s | %.0f | %.0f | %.0f | %.2f | %d / %d | "
                   "%d (%d) | %d | %s | %.1f, %.1f |" % (
                       r["qletters"] / 1e6, title(r), r["wall"],
                       r["cpu"], r["peak_mib"], s["coverage"], s["found"],
                       s["planted"], s["alignments"], s["kept"],
                       s["off_truth"], memory.tree(r), r["load_before"],
                       r["load_after"]))
    out += ["", "Seeds chosen (kelp's summary):", ""]
    for r in sorted(recs, key=lambda r: (r["qletters"],
                                         TOOLS.index(r["tool"]))):
        if r.get("summary"):
            out.append("- %s, %.0f Mb: %s" % (
                TITLES[r["tool"]], r["qletters"] / 1e6, "; ".join(
                    x.strip() for x in r["summary"]
                    if "search space" in x or x.startswith("  seed["))))
    out += ["", "Projection for a mammalian pair: 24 chromosomes of a 3 Gb "
            "genome against a 2.7 Gb genome, one run per chromosome. By "
            "pairs: the processor time per letter pair of the largest run "
            "made, times 3e9 x 2.7e9. By fit: processor time = a + b x query "
            "letters fitted through the two largest sizes run against the 3 "
            "Gb genome, taken 24 times for a and over 3 Gb for b, scaled by "
            "2.7/3 for the subject. Peak: fitted alike (m + n x query "
            "letters, m scaled by 2.7/3) at the largest chromosome, 249 Mb; "
            "with one size run, that run's peak.", "",
            "| tool | from query sizes | s per letter pair | processor-hours "
            "by pairs | processor-hours by fit | peak GiB |",
            "|---|---|---|---|---|---|"]
    for tool in TOOLS:
        pr = projection(tool)
        if pr:
            out.append("| %s | %s | %.3g | %.1f | %s | %.1f |" % (
                TITLES[tool], ", ".join("%.0f Mb" % (x / 1e6)
                                        for x in pr["from"]), pr["rate"],
                pr["hours"], "%.1f" % pr["fit_hours"] if pr["fit_hours"]
                else "-", pr["peak_gib"]))
    out += ["", END]
    path = os.path.join(bench.BENCH, "RESULTS.md")
    bench.write_section(BEGIN, END, "A 150 Mb chromosome against a 3 Gb genome (`bash bench/run.sh mammal`)", out)
    print("\n".join(out[out.index("| query | tool | wall s | user+sys s | "
                                  "peak RSS MiB | homology covered % | "
                                  "planted found | alignments (E <= 1e-3) | "
                                  "off the truth | tree | load before, "
                                  "after |"):]))
    print("wrote the mammal section of " + path)


def add_arguments(p):
    p.add_argument("--tools", help="of near,genome,last, comma-separated")
    p.add_argument("--piece", type=float, action="append",
                   help="Mb of the chromosome (repeatable; 0: all of it); "
                   "default 30 then 0")
    p.add_argument("--limit", type=int, default=7200,
                   help="wall s past which a projected run is not made")
    p.add_argument("--options", default="",
                   help="more kelp options, e.g. '--memory 12G' on a machine "
                   "shared with other work")
    p.add_argument("--report-only", action="store_true")


def cmd(a):
    if not a.report_only:
        tools = a.tools.split(",") if a.tools else TOOLS
        for mb in (a.piece if a.piece else [30, 0]):
            for tool in tools:
                run_one(tool, mb, a.limit, a.options.split())
    report()
    return 0


if __name__ == "__main__":
    sys.exit(bench.main())
