#!/usr/bin/env python3
"""Read sets in FASTQ against a genome: kelp beside minimap2 and LAST.

`bench.py reads` (or `bash bench/run.sh reads`) simulates four read sets
from Klebs_HS11286 with bench/reads_sim.py (fixed seeds): 100,000 reads of
150 bp and 5,000 reads of 10 kb, each at 1 % and 10 % error, and maps them
to Klebs_Kp1084, another strain. Each tool runs once per set on one thread
where it has a thread option (kelp at its default -P, which the many-chunk
path does not use), measured with wait4: wall, processor time (user + sys),
peak resident memory; and the reads aligned (reads with at least one
alignment in the output). kelp runs on the first --kelp-share of each set
(all tools run on that prefix too, so the rows compare), the peers on the
whole set as well. The section of bench/RESULTS.md between the markers
below is rewritten from the stored runs.

Tools: kelp -d 2 -N; minimap2 -x sr (short) or -x map-ont (long), PAF;
LAST: lastdb (default seeding), then lastal -Q sanger -f BlastTab; the
lastdb time is shown on its own.
"""
import datetime
import json
import os
import subprocess

import bench

SIM = os.path.join(bench.BENCH, "reads_sim.py")
DIR = os.path.join(bench.WORK, "reads")
# name -> (count, length, error, kinds of errors, seed)
SETS = {
    "short_1": (100000, 150, 0.01, "0.8,0.1,0.1", 151),
    "short_10": (100000, 150, 0.10, "0.8,0.1,0.1", 152),
    "long_1": (5000, 10000, 0.01, "0.4,0.3,0.3", 153),
    "long_10": (5000, 10000, 0.10, "0.4,0.3,0.3", 154),
}
TITLES = {"short_1": "100,000 x 150 bp, 1 % error",
          "short_10": "100,000 x 150 bp, 10 % error",
          "long_1": "5,000 x 10 kb, 1 % error",
          "long_10": "5,000 x 10 kb, 10 % error"}
TOOLS = ["kelp", "minimap2", "last"]
BEGIN = "<!-- reads:begin (written by bench.py reads) -->"
END = "<!-- reads:end -->"


def path(*parts):
    return os.path.join(DIR, *parts)


def subject():
    out = path("Klebs_Kp1084.fna")
    if not os.path.exists(out):
        with open(out + ".tmp", "wb") as f:
            subprocess.run(["xz", "-dc", os.path.join(bench.SHARED, "Klebs_Kp1084.fna.xz")],
                           stdout=f, check=True)
        os.replace(out + ".tmp", out)
    return out


def reads_file(name, share):
    """The set's FASTQ, or its first `share` of reads."""
    count, length, err, kinds, seed = SETS[name]
    whole = path(name + ".fq")
    if not os.path.exists(whole):
        subprocess.run(["python3", SIM, os.path.join(bench.SHARED, "Klebs_HS11286.fna.xz"),
                        whole + ".tmp", str(count), str(length), str(err), str(seed),
                        "--kinds", kinds], check=True)
        os.replace(whole + ".tmp", whole)
    if share >= 1:
        return whole, count
    n = max(1, int(count * share))
    part = path("%s.first%d.fq" % (name, n))
    if not os.path.exists(part):
        with open(whole) as f, open(part + ".tmp", "w") as out:
            for i, line in enumerate(f):
                if i >= 4 * n:
                    break
                out.write(line)
        os.replace(part + ".tmp", part)
    return part, n


def last_db(subj):
    db = path("kp_lastdb")
    if not os.path.exists(db + ".prj"):
        wall, user, sys_, rss, rc = bench.timed(["lastdb", db, subj], None)
        if rc != 0:
            raise RuntimeError("lastdb failed")
        with open(db + ".time.json", "w") as f:
            json.dump({"wall": wall, "cpu": user + sys_, "rss_kib": rss}, f)
    with open(db + ".time.json") as f:
        return db, json.load(f)


def argv_of(tool, name, fq, subj):
    if tool == "kelp":
        return [bench.kelp_path(), "-d", "2", "-N", "-q", fq, subj]
    if tool == "minimap2":
        return ["minimap2", "-t", "1", "-x", "sr" if name.startswith("short") else "map-ont",
                subj, fq]
    db, _ = last_db(subj)
    return ["lastal", "-Q", "sanger", "-f", "BlastTab", db, fq]


def reads_aligned(out):
    seen = set()
    with open(out) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            seen.add(line.split("\t", 1)[0])
    return len(seen)


def record_path(name, tool, n):
    return path("results", "%s__%s__%d.json" % (name, tool, n))


def run_one(name, tool, share, limit):
    subj = subject()
    fq, n = reads_file(name, share)
    out = path("out", "%s__%s__%d.txt" % (name, tool, n))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    argv = argv_of(tool, name, fq, subj)
    load = os.getloadavg()[0]
    wall, user, sys_, rss, rc = bench.timed(argv, out, timeout=limit or None)
    rec = {"set": name, "tool": tool, "reads": n, "argv": argv, "load_before": load,
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "version": bench.version(tool),
           "wall": wall, "cpu": user + sys_, "rss_kib": rss, "rc": rc,
           "aligned": reads_aligned(out) if rc == 0 else None}
    if tool == "last":
        rec["index"] = last_db(subj)[1]
    os.makedirs(path("results"), exist_ok=True)
    with open(record_path(name, tool, n), "w") as f:
        json.dump(rec, f, indent=1)
    print("%-9s %-9s %6d reads  wall %7.1f s  cpu %7.1f s  %7.0f MB  aligned %s" % (
        name, tool, n, wall, user + sys_, rss / 1024, rec["aligned"]), flush=True)
    return rec


def report():
    rows = ["| reads | tool | reads run | wall s | processor s | peak MB | reads aligned |",
            "|---|---|---:|---:|---:|---:|---:|"]
    loads = []
    all_recs = []
    for name in SETS:
        recs = []
        for tool in TOOLS:
            for fname in sorted(os.listdir(path("results"))) if os.path.isdir(path("results")) else []:
                if fname.startswith("%s__%s__" % (name, tool)):
                    with open(path("results", fname)) as f:
                        recs.append(json.load(f))
        recs.sort(key=lambda r: (r["reads"], TOOLS.index(r["tool"])))
        all_recs += recs
        for r in recs:
            loads.append(r["load_before"])
            tool = {"kelp": "kelp", "minimap2": "minimap2 `-x %s`" % (
                "sr" if name.startswith("short") else "map-ont"), "last": "LAST"}[r["tool"]]
            if r["tool"] == "last":
                tool += " (lastdb %.1f s)" % r["index"]["wall"]
            if r["rc"] != 0:
                rows.append("| %s | %s | %d | stopped after %.0f | | | |" % (
                    TITLES[name], tool, r["reads"], r["wall"]))
                continue
            rows.append("| %s | %s | %d | %.1f | %.1f | %.0f | %d (%.1f %%) |" % (
                TITLES[name], tool, r["reads"], r["wall"], r["cpu"], r["rss_kib"] / 1024,
                r["aligned"], 100.0 * r["aligned"] / r["reads"]))
    text = [BEGIN, ""] + rows + [""]
    versions = sorted(set(("minimap2 " if r["tool"] == "minimap2" else
                           "kelp " if r["tool"] == "kelp" else "") + r["version"]
                          for r in all_recs))
    if versions:
        text.append("Versions: %s." % "; ".join(versions))
        text.append("")
    if loads:
        text.append("Load average before the runs: %.0f to %.0f (15 cores)." % (
            min(loads), max(loads)))
        text.append("")
    text.append(END)
    bench.write_section(BEGIN, END, "Read sets in FASTQ (`bash bench/run.sh reads`)", text)


def cmd_reads(a):
    if not a.report:
        os.makedirs(DIR, exist_ok=True)
        sets = a.sets.split(",")
        tools = a.tools.split(",")
        for name in sets:
            if name not in SETS:
                raise SystemExit("unknown set %s (known: %s)" % (name, ",".join(SETS)))
            for tool in tools:
                if tool not in TOOLS:
                    raise SystemExit("unknown tool %s (known: %s)" % (tool, ",".join(TOOLS)))
                run_one(name, tool, a.kelp_share, a.limit)
                if tool != "kelp" and a.kelp_share < 1:
                    run_one(name, tool, 1.0, a.limit)
    report()
    return 0


def add_arguments(p):
    p.add_argument("--sets", default=",".join(SETS))
    p.add_argument("--tools", default=",".join(TOOLS))
    p.add_argument("--kelp-share", type=float, default=0.1,
                   help="share of each set that kelp runs on (1: all of it); every tool "
                   "runs on it, the peers on the whole set too")
    p.add_argument("--limit", type=int, default=900,
                   help="wall s after which a run is stopped; 0: no limit")
    p.add_argument("--report", action="store_true",
                   help="only rewrite the section of RESULTS.md")
