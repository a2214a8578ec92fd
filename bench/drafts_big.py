#!/usr/bin/env python3
"""A draft assembly placed on a mammal-sized genome: kelp beside minimap2.

`bench.py drafts-big` (or `bash bench/run.sh drafts-big`) takes the
simulated 3 Gb genome of bench/big_subject.sh (bench/genome_sim.cpp, seed
2026, soft-masked repeats; made when absent) from $KELP_BIG_DATA (default
bench/work/big), and cuts from a relative of it a draft of 10,000 contigs of
1-5 kb at 10 % substitutions and 1 % indels, shuffled, half of them
reverse-complemented (bench/draft_sim.cpp, seed 2026, into
$KELP_DRAFTS_BIG, default bench/work/drafts_big). The draft is placed on
the genome with `kelp -x genome -B query`, `kelp -x near -B query` and
`kelp -x draft` at kelp's default -P with `--memory 12G` (and -x near spelt
out without its -l, which keeps seeds out of the soft-masked letters, as
-x draft does), and with `minimap2 -x asm20` on as many threads, each run
under `flock /work/bigmem.lock` when that lock file exists. Measured with
wait4: wall, processor time (user + sys), peak resident memory; and the
contigs placed: those whose best alignment (highest bit score for kelp;
for minimap2 the primary record with the most matching bases) lies on the
true chromosome and strand and covers at least half of the true interval.
The section of bench/RESULTS.md between the markers below is rewritten
from the stored runs.
"""
import datetime
import fcntl
import json
import os
import subprocess

import bench

LETTERS = 3000000000
# The peak the runs aim at, below the 16 GiB of the target on a machine
# whose other users may hold several GB at once: kelp plans within it (its
# default, three quarters of this machine's memory, would be more).
MEMORY = "12G"
BIG = os.environ.get("KELP_BIG_DATA", os.path.join(bench.WORK, "big"))
DIR = os.environ.get("KELP_DRAFTS_BIG", os.path.join(bench.WORK, "drafts_big"))
CONTIGS, SHORTEST, LONGEST, SEED = 10000, 1000, 5000, 2026
TOOLS = {
    "kelp_genome": ["-x", "genome", "-B", "query"],
    "kelp_near": ["-x", "near", "-B", "query"],
    # -x near without its -l: minimap2 seeds in soft-masked letters too
    "kelp_near_unmasked": ["-g", "-R", "-p", "auto", "-O", "2147483647", "-m", "20", "-i", "4",
                           "-B", "query"],
    # the same spelt as its preset
    "kelp_draft": ["-x", "draft"],
    "minimap2": [],
}
TITLES = {"kelp_genome": "kelp -x genome -B query",
          "kelp_near": "kelp -x near -B query",
          "kelp_near_unmasked": "kelp -x near without -l, -B query",
          "kelp_draft": "kelp -x draft",
          "minimap2": "minimap2 -x asm20"}
BIGMEM = "/work/bigmem.lock"
BEGIN = "<!-- drafts-big:begin (written by bench.py drafts-big) -->"
END = "<!-- drafts-big:end -->"


def path(*parts):
    return os.path.join(DIR, *parts)


def compiled(source):
    exe = path(os.path.splitext(os.path.basename(source))[0])
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(source):
        subprocess.run(["g++", "-O2", "-std=c++20", "-o", exe, source], check=True)
    return exe


def genome():
    """The 3 Gb genome, made under the folder's lock by whoever needs it first."""
    g = os.path.join(BIG, "genome_%d.fa" % LETTERS)
    origin = os.path.join(BIG, "origin_%d.txt" % LETTERS)
    os.makedirs(BIG, exist_ok=True)
    with open(os.path.join(BIG, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (os.path.getsize(g) if os.path.exists(g) else 0) or not os.path.exists(origin) \
                or not os.path.getsize(origin):
            sim = compiled(os.path.join(bench.BENCH, "genome_sim.cpp"))
            with open(origin, "w") as out:
                subprocess.run([sim, "2026", str(LETTERS), "24", "1000000", g,
                                os.path.join(BIG, "contig_%d.fa" % LETTERS)], stdout=out, check=True)
    return g


def draft(g):
    fa, truth = path("draft.fa"), path("truth.tsv")
    if not os.path.exists(truth):
        sim = compiled(os.path.join(bench.BENCH, "draft_sim.cpp"))
        subprocess.run([sim, str(SEED), g, str(CONTIGS), str(SHORTEST), str(LONGEST),
                        fa + ".tmp", truth + ".tmp"], check=True)
        os.replace(fa + ".tmp", fa)
        os.replace(truth + ".tmp", truth)
    return fa, truth


def threads():
    return os.cpu_count() or 1


def argv_of(tool, fa, g):
    if tool == "minimap2":
        return ["minimap2", "-t", str(threads()), "-c", "-x", "asm20", g, fa]
    return [bench.kelp_path()] + TOOLS[tool] + ["--memory", MEMORY, "-d", "2", "-N", "-q", fa, g]


def best_alignments(tool, out):
    """contig -> (score, chromosome, start, end, strand) of its best alignment."""
    best = {}
    with open(out) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            x = line.rstrip("\n").split("\t")
            if tool == "minimap2":
                if "tp:A:P" not in x[12:]:
                    continue
                rec = (int(x[9]), x[5], int(x[7]), int(x[8]), x[4])
            else:
                s1, s2 = int(x[8]), int(x[9])
                rec = (float(x[11]), x[1], min(s1, s2) - 1, max(s1, s2), "+" if s1 <= s2 else "-")
            if x[0] not in best or rec[0] > best[x[0]][0]:
                best[x[0]] = rec
    return best


def placed(tool, out, truth):
    best = best_alignments(tool, out)
    n = 0
    with open(truth) as f:
        for line in f:
            name, chrom, start, end, strand = line.split()
            b = best.get(name)
            if not b or b[1] != chrom or b[4] != strand:
                continue
            if 2 * (min(b[3], int(end)) - max(b[2], int(start))) >= int(end) - int(start):
                n += 1
    return n


def record_path(tool):
    return path("results", "%s.json" % tool)


def run_one(tool, limit):
    g = genome()
    fa, truth = draft(g)
    out = path("out", "%s.txt" % tool)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    argv = argv_of(tool, fa, g)
    # The lock is taken before the clock starts: waiting for it is no part of the run.
    lock = open(BIGMEM, "a") if os.path.exists(BIGMEM) else None
    if lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
    load = os.getloadavg()[0]
    wall, user, sys_, rss, rc = bench.timed(argv, out, timeout=limit or None)
    if lock:
        lock.close()
    rec = {"tool": tool, "argv": argv, "load_before": load, "load_after": os.getloadavg()[0],
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "version": bench.version("kelp" if tool.startswith("kelp") else tool),
           "threads": threads(), "wall": wall, "cpu": user + sys_, "rss_kib": rss, "rc": rc,
           "contigs": CONTIGS, "placed": placed(tool, out, truth) if rc == 0 else None}
    os.makedirs(path("results"), exist_ok=True)
    with open(record_path(tool), "w") as f:
        json.dump(rec, f, indent=1)
    print("%-12s wall %7.1f s  cpu %8.1f s  %7.0f MiB  placed %s of %d  (load %.0f)" % (
        tool, wall, user + sys_, rss / 1024, rec["placed"], CONTIGS, load), flush=True)
    return rec


def report():
    rows = []
    for tool in TOOLS:
        p = record_path(tool)
        if os.path.exists(p):
            with open(p) as f:
                rows.append(json.load(f))
    text = [BEGIN, "",
            "A draft of %d contigs of %d-%d bp (a relative at 10 %% substitutions and 1 %% "
            "indels, shuffled, half reversed; bench/draft_sim.cpp) placed on the soft-masked "
            "simulated 3 Gb genome. Placed: the best alignment on the true chromosome and "
            "strand, over at least half of the true interval." % (CONTIGS, SHORTEST, LONGEST), "",
            "| tool | wall | processor time | peak | placed | threads | load before |",
            "|---|---|---|---|---|---|---|"]
    for r in rows:
        if r["rc"] < 0:
            share = "— (killed, signal %d)" % -r["rc"]
        elif r["rc"] > 0:
            share = "— (exit status %d)" % r["rc"]
        else:
            share = "%d (%.2f %%)" % (r["placed"], 100.0 * r["placed"] / r["contigs"])
        text.append("| %s | %.0f s | %.0f s | %.2f GiB | %s | %d | %.0f |" % (
            TITLES[r["tool"]], r["wall"], r["cpu"], r["rss_kib"] / 1048576.0, share, r["threads"],
            r["load_before"]))
    def shown(argv):
        words = ["kelp" if argv[0].endswith("kelp-under-test") else os.path.basename(argv[0])]
        return " ".join(words + [os.path.basename(a) if os.sep in a else a for a in argv[1:]])
    text += ["", "Commands: " + "; ".join("`%s`" % shown(r["argv"]) for r in rows) + ".",
             "", "Versions: " + "; ".join(sorted(set(r["version"] for r in rows))) + ".", "", END]
    bench.write_section(BEGIN, END, "A draft against a 3 Gb genome (`bash bench/run.sh drafts-big`)",
                        text)


def cmd(a):
    if not a.report:
        for tool in a.tools.split(","):
            if tool not in TOOLS:
                raise SystemExit("unknown tool %s (known: %s)" % (tool, ",".join(TOOLS)))
            run_one(tool, a.limit)
    report()
    return 0


def add_arguments(p):
    p.add_argument("--tools", default=",".join(TOOLS))
    p.add_argument("--limit", type=int, default=3600,
                   help="wall s after which a run is stopped; 0: no limit")
    p.add_argument("--report", action="store_true",
                   help="only rewrite the section of RESULTS.md")
