#!/usr/bin/env python3
"""Benchmark runner: kelp and its peers on real genomes and simulated pairs.

Subcommands
  prepare            decompress the genomes, make the simulated pairs and the
                     truncated subjects under bench/work/data
  run [options]      time every tool on every set, score the outputs, store
                     one JSON per (set, tool) under bench/work/results
  sweep              kelp option variants on the simulated pairs
  stats [--jobs N]   kelp default, -g, -u and -g -u beside blastn and LAST:
                     recovery, coverage, control alignments; alignments
                     inside another one (form 5)
  drafts [--reps N] [--tools T,..] [--sets S,..]
                     draft assemblies (bench/cut.py) as the first file and as
                     the second: kelp at -P 1 and its default, blastn, LAST,
                     minimap2
  threads [--reps N] kelp at -P 1, 4, 8 and its default beside blastn, LAST
                     and minimap2 at one and at eight threads, sets (b), (c)
  trust [--sets S,..] [--tools T,..] [--jobs N] [--reps N]
                     controls without homology and true pairs for kelp's
                     defaults, -g, -g -R and each preset, LAST and blastn;
                     -x distant on distant pairs beside LAST with last-train
                     scoring; the -R mask beside tantan's (bench/trust.py)
  distant [--cands C,..] [--sets S,..] [--peers] [--table]
                     candidates for -x distant on the distant pairs, the
                     controls and the Klebsiella pair, beside trained LAST
                     and the default of a base tree (bench/distant.py)
  ref [--update]     forms 1 and 5 of kelp on every set against the sums of
                     bench/ref/SHA256SUMS (written when absent or on --update);
                     exit status 1 when an output differs
  report             write the tables of bench/RESULTS.md from the JSON files
  scale [options]    simulated related pairs of 5 to 80 Mb: kelp (default
                     seeds and -p auto), LAST, megablast, minimap2 on 8
                     threads; time, memory, coverage of the homology, fitted
                     exponents (bench/scale.py)
  reads [options]    read sets in FASTQ simulated from Klebs_HS11286 (150 bp
                     and 10 kb, 1 % and 10 % error) against Klebs_Kp1084:
                     kelp, minimap2, LAST; time, memory, reads aligned
                     (bench/reads.py)
  drafts-big [--tools T,..] [--limit S] [--report]
                     a draft of 10,000 contigs of 1-5 kb placed on the
                     simulated 3 Gb genome: kelp -x genome and -x near with
                     -B query, minimap2 -x asm20 (bench/drafts_big.py)
  all                prepare, run, sweep, ref, report (what make bench does)

Peers run single-threaded except in `threads`; kelp runs with its default
thread count (-P) and is reported with both wall and user+sys time.
"""
import argparse
import datetime
import hashlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

import score
import trust

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
WORK = os.path.join(BENCH, "work")
DATA = os.path.join(WORK, "data")
OUT = os.path.join(WORK, "out")
RESULTS = os.path.join(WORK, "results")
REF = os.path.join(BENCH, "ref")
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared", "data"))
if not os.path.isdir(SHARED):
    SHARED = "/work/shared/data"

# simulated pairs: (substitution %, indel %) -> generator seed
SIM = [(15, 2), (15, 8), (25, 2), (25, 8), (30, 2), (30, 8)]
SIM_SEED = 8000
TRUNC_MB = [1, 2, 5]


def sim_name(sub, indel):
    return "d_s%02d_i%d" % (sub, indel)


def data(name):
    return os.path.join(DATA, name)


def sets():
    """name -> (query, subject or None for a self comparison, truth)."""
    s = {
        "a": (data("humanMito.fa"), data("mouseMito.fa"), None),
        "b": (data("Klebs_HS11286.fna"), data("Klebs_Kp1084.fna"), None),
        "c": (data("Klebs_Kp1084.fna"), None, None),
    }
    for sub, indel in SIM:
        d = data(sim_name(sub, indel))
        s[sim_name(sub, indel)] = (os.path.join(d, "query.fa"),
                                   os.path.join(d, "subject.fa"),
                                   os.path.join(d, "truth.tsv"))
    for mb in TRUNC_MB:
        s["b_%dMb" % mb] = (data("Klebs_HS11286.fna"),
                            data("Kp1084_%dMb.fna" % mb), None)
    for base, (q, subject) in CONTROL_BASES.items():
        for kind in CONTROL_KINDS:
            s["%s_%s" % (base, kind)] = (data(q), data(control_file(subject,
                                                                    kind)), None)
    hs = data("Klebs_HS11286.fna")
    for name, (count, lo, hi) in DRAFTS.items():
        s[name] = (data(name + ".fa"), hs, None)
        s[name + "_swap"] = (hs, data(name + ".fa"), None)
    s["g"] = (data("Klebs_Kp1084.fna"), hs, None)
    s.update(trust.extra_sets(data))
    return s


# draft assemblies cut from Klebs_Kp1084 (bench/cut.py, seed DRAFT_SEED):
# name -> (contigs, shortest, longest); each is searched against
# Klebs_HS11286 as the first file and as the second, and "g" is the uncut
# genome as the first file
DRAFTS = {"e": (10000, 60, 300), "f": (200, 5000, 100000)}
DRAFT_SEED = 14
DRAFT_SETS = "e,e_swap,f,f_swap,g"
DRAFT_KELP = [["-P", "1"], []]
DRAFT_PEERS = ["blastn", "last", "minimap2"]


# controls without homology: the query against the other genome written
# backwards, and against a dinucleotide-shuffled copy of it
CONTROL_BASES = {"a": ("humanMito.fa", "mouseMito.fa"),
                 "b": ("Klebs_HS11286.fna", "Klebs_Kp1084.fna")}
CONTROL_KINDS = ("rev", "shuf")
CONTROL_SEED = 1985


def control_file(subject, kind):
    stem, ext = os.path.splitext(subject)
    return "%s_%s%s" % (stem, kind, ext)


MAIN_SETS = ["a", "b", "c"] + [sim_name(*x) for x in SIM]
SCALE_SETS = ["b_%dMb" % mb for mb in TRUNC_MB]
CONTROL_SETS = ["%s_%s" % (b, k) for b in CONTROL_BASES for k in CONTROL_KINDS]
SET_TITLES = {
    "a": "(a) humanMito against mouseMito",
    "b": "(b) Klebs_HS11286 (7 chunks) against Klebs_Kp1084",
    "c": "(c) Klebs_Kp1084 against itself",
}


# ---------------------------------------------------------------- data

SHARED_FILES = ("humanMito.fa", "mouseMito.fa", "Klebs_HS11286.fna.xz", "Klebs_Kp1084.fna.xz")


def prepare():
    # The real genomes are not part of the checkout: they sit in the data
    # folder beside it.
    missing = [n for n in SHARED_FILES if not os.path.exists(os.path.join(SHARED, n))]
    if missing:
        sys.exit("bench: the genomes are read from %s (the folder shared/data beside the "
                 "checkout, ../shared/data), which lacks %s; put them there first"
                 % (SHARED, ", ".join(missing)))
    os.makedirs(DATA, exist_ok=True)
    for name in ("humanMito.fa", "mouseMito.fa"):
        if not os.path.exists(data(name)):
            shutil.copy(os.path.join(SHARED, name), data(name))
    for name in ("Klebs_HS11286", "Klebs_Kp1084"):
        dst = data(name + ".fna")
        if not os.path.exists(dst):
            tmp = dst + ".tmp"
            with open(tmp, "wb") as f:
                subprocess.run(["xz", "-dc", os.path.join(SHARED, name +
                                                          ".fna.xz")],
                               stdout=f, check=True)
            os.rename(tmp, dst)
    for sub, indel in SIM:
        d = data(sim_name(sub, indel))
        if not os.path.exists(os.path.join(d, "truth.tsv")):
            subprocess.run([sys.executable,
                            os.path.join(BENCH, "simulate.py"), d,
                            str(SIM_SEED + 10 * sub + indel),
                            str(sub / 100.0), str(indel / 100.0)],
                           check=True)
    for base, (_, subject) in CONTROL_BASES.items():
        for kind in CONTROL_KINDS:
            dst = data(control_file(subject, kind))
            if os.path.exists(dst):
                continue
            mode = ["reverse"] if kind == "rev" else ["dishuffle",
                                                       str(CONTROL_SEED)]
            subprocess.run([sys.executable, os.path.join(BENCH,
                                                         "controls.py")]
                           + mode + [data(subject), dst + ".tmp"],
                           check=True)
            os.rename(dst + ".tmp", dst)
    for name, (count, lo, hi) in DRAFTS.items():
        dst = data(name + ".fa")
        if not os.path.exists(dst):
            subprocess.run([sys.executable, os.path.join(BENCH, "cut.py"),
                            data("Klebs_Kp1084.fna"), dst + ".tmp", str(count),
                            str(lo), str(hi), str(DRAFT_SEED)], check=True)
            os.rename(dst + ".tmp", dst)
    # truncated subjects for the time-per-Mb figure
    seq = None
    for mb in TRUNC_MB:
        dst = data("Kp1084_%dMb.fna" % mb)
        if os.path.exists(dst):
            continue
        if seq is None:
            with open(data("Klebs_Kp1084.fna")) as f:
                f.readline()
                seq = "".join(line.strip() for line in f)
        part = seq[:mb * 1000000]
        with open(dst, "w") as f:
            f.write(">Kp1084_%dMb\n" % mb)
            for i in range(0, len(part), 80):
                f.write(part[i:i + 80] + "\n")


# ---------------------------------------------------------------- tools

def kelp_path():
    return os.environ.get("KELP", os.path.join(ROOT, "build", "kelp"))


def tool_steps(tool, setname, extra=(), tag=None, threads=1):
    """List of (label, argv, stdout file) and the output reader name; a
    peer runs on `threads` threads."""
    t = str(threads)
    q, s, _ = sets()[setname]
    odir = os.path.join(OUT, setname)
    os.makedirs(odir, exist_ok=True)
    out = os.path.join(odir, tool + ("." + tag if tag else "") + ".txt")
    if tool == "kelp":
        argv = [kelp_path(), "-d", "2"] + list(extra) + [q] + ([s] if s
                                                                else [])
        return [("search", argv, out)], "blasttab"
    if tool == "blastn":
        argv = ["blastn", "-task", "blastn", "-num_threads", t,
                "-query", q, "-subject", s or q, "-outfmt", "6"]
        return [("search", argv, out)], "blasttab"
    if tool == "last":
        db = os.path.join(odir, "lastdb")
        return [("index", ["lastdb", "-P" + t, db, s or q], None),
                ("search", ["lastal", "-P" + t, "-f", "BlastTab", db, q],
                 out)], "blasttab"
    if tool == "last_trained":
        db = os.path.join(odir, "lastdb_trained")
        par = os.path.join(odir, "last_trained.par")
        return [("index", ["lastdb", "-P" + t, db, s or q], None),
                ("train", ["last-train", "-P" + t, db, q], par),
                ("search", ["lastal", "-P" + t, "-p", par, "-f", "BlastTab",
                            db, q], out)], "blasttab"
    if tool == "lastz":
        fmt = "--format=general:" + score.LASTZ_FIELDS
        if s is None:
            argv = ["lastz", q + "[multiple]", "--self", "--notrivial", fmt]
        else:
            argv = ["lastz", s + "[multiple]", q, fmt]
        return [("search", argv, out)], "lastz"
    if tool == "minimap2":
        # -P keeps every chain: in a self comparison the primary mapping is
        # the genome onto itself and would hide every repeat
        argv = ["minimap2", "-t" + t, "-cx", "asm20"] + (["-P"] if s is None
                                                       else []) + [s or q, q]
        return [("search", argv, out)], "paf"
    raise ValueError(tool)


PEERS = ["blastn", "last", "lastz", "minimap2"]
TOOLS = ["kelp"] + PEERS


def version(tool):
    try:
        if tool == "kelp":
            r = subprocess.run([kelp_path(), "-v"], capture_output=True,
                               text=True, timeout=10)
            v = (r.stdout + r.stderr).strip().splitlines()
            # KELP_REV names the tree of a binary built elsewhere
            rev = os.environ.get("KELP_REV") or subprocess.run(
                ["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                capture_output=True, text=True).stdout.strip()
            return (v[0] if v else "?") + " (tree " + rev + ")"
        if tool == "blastn":
            cmd = ["blastn", "-version"]
        elif tool in ("last", "last_trained"):
            cmd = ["lastal", "--version"]
        elif tool == "lastz":
            cmd = ["lastz", "--version"]
        else:
            cmd = ["minimap2", "--version"]
        r = subprocess.run(cmd, capture_output=True, text=True)
        return ((r.stdout + r.stderr).strip().splitlines() or ["?"])[0]
    except (OSError, subprocess.TimeoutExpired):
        return "missing"


def timed(argv, stdout_path, timeout=None):
    """Run argv; return wall s, user s, sys s, peak RSS KiB, exit code
    (negative: the signal that ended it, as when `timeout` s passed)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    err_path = (stdout_path or os.path.join(WORK, "last_index")) + ".err"
    with open(err_path, "wb") as err:
        t0 = time.perf_counter()
        # with a timeout, a session of its own: wrappers (lastal is a
        # script) are stopped with the program they started
        p = subprocess.Popen(argv, stdout=out, stderr=err,
                             start_new_session=bool(timeout))
        stop = threading.Timer(timeout, os.killpg, (p.pid, signal.SIGKILL)) \
            if timeout else None
        if stop:
            stop.start()
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
        if stop:
            stop.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    if stdout_path:
        out.close()
    return wall, ru.ru_utime, ru.ru_stime, ru.ru_maxrss, p.returncode


def measure(tool, setname, reps, extra=(), tag=None, threads=1):
    steps, fmt = tool_steps(tool, setname, extra, tag, threads)
    q, s, truth = sets()[setname]
    rec = {"tool": tool, "set": setname, "extra": list(extra), "threads": threads,
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "load_before": os.getloadavg()[0], "version": version(tool),
           "steps": {}}
    for label, argv, out in steps:
        runs = []
        for _ in range(reps):
            wall, user, sys_, rss, rc = timed(argv, out)
            if rc != 0:
                raise RuntimeError("%s failed (%d): %s" % (tool, rc,
                                                           " ".join(argv)))
            runs.append({"wall": wall, "user": user, "sys": sys_,
                         "rss_kib": rss})
        rec["steps"][label] = {"argv": argv, "runs": runs}
    rec["output"] = steps[-1][2]
    rec["format"] = fmt
    rec["score"] = score.score(fmt, steps[-1][2], q, s, truth)
    rec["load_after"] = os.getloadavg()[0]
    os.makedirs(RESULTS, exist_ok=True)
    name = "%s__%s%s.json" % (setname, tool, "__" + tag if tag else "")
    with open(os.path.join(RESULTS, name), "w") as f:
        json.dump(rec, f, indent=1)
    summarise(rec)
    return rec


def summarise(rec):
    parts = []
    for label, st in rec["steps"].items():
        w = [r["wall"] for r in st["runs"]]
        parts.append("%s %.2fs %.0fMiB" % (label, statistics.median(w),
                                          max(r["rss_kib"]
                                              for r in st["runs"]) / 1024))
    sc = rec["score"]
    extra = ""
    if "recovered" in sc:
        extra = " recovered %d/%d" % (sc["recovered"], sc["regions"])
    print("%-10s %-9s %s | %d aln, cov %.1f%%%s %s" % (
        rec["set"], rec["tool"], ", ".join(parts), sc["alignments"],
        100.0 * sc["covered"] / sc["query_bases"], extra,
        " ".join(rec["extra"])), flush=True)


def kelp_ready():
    """kelp counts as ready when it finds alignments on the mitochondria."""
    k = kelp_path()
    if not os.access(k, os.X_OK):
        return False
    q, s, _ = sets()["a"]
    r = subprocess.run([k, "-d", "2", q, s], capture_output=True, text=True)
    return r.returncode == 0 and any(
        line and not line.startswith("#") for line in r.stdout.splitlines())


# lastz takes minutes on the genome sets: one run there unless asked
SLOW = {("lastz", "b"), ("lastz", "c")}


def cmd_run(a):
    tools = a.tools.split(",") if a.tools else TOOLS
    chosen = a.sets.split(",") if a.sets else MAIN_SETS + SCALE_SETS
    if "kelp" in tools and not kelp_ready():
        print("kelp at %s finds no alignment yet: skipped" % kelp_path(),
              flush=True)
        tools = [t for t in tools if t != "kelp"]
    for st in chosen:
        for tool in tools:
            if st in SCALE_SETS and tool != "kelp":
                continue
            reps = a.reps
            if (tool, st) in SLOW:
                reps = a.slow_reps
            measure(tool, st, reps, tag=a.tag)


# kelp variants tried where a peer recovers more planted regions
SWEEP = [
    [],
    ["-m", "30"],
    ["-m", "35"],
    ["-i", "12"],
    ["-a", "1"],
    ["-c", "1"],
    ["-X", "50"],
    ["-p", "##-#@-##@#,##--#-#--#-##"],
    ["-c", "1", "-m", "30"],
]


# the variants that close the gap on the simulated pairs, timed on (b)
COST_SETS = "b"
COST_VARIANTS = [["-m", "30"], ["-X", "50"]]


# kelp thread counts (None: its default) and the peers' two, on (b) and (c)
THREAD_SETS = "b,c"
KELP_THREADS = ["1", "4", "8", None]
THREAD_PEERS = ["blastn", "last", "minimap2"]


def cmd_threads(a):
    for st in (a.sets or THREAD_SETS).split(","):
        for p in KELP_THREADS:
            measure("kelp", st, a.reps, ["-P", p] if p else [],
                    tag="threads_P" + (p or "default"))
        for tool in THREAD_PEERS:
            for t in (1, 8):
                measure(tool, st, a.reps, tag="threads_t%d" % t, threads=t)
    print("\n".join(threads_table(load_results())))


# -P promised against processor time used: the Klebsiella pair and the
# 20 Mb simulated pair of `scale` (with -p auto, as that size is run)
CORES_P = ["1", "4", "8", "15"]
CORES_SETS = "b,sim20"


def cores_case(st):
    """(label, kelp arguments before -P) of a `cores` set."""
    if st == "sim20":
        import scale
        d = scale.pair_dir(20)
        if not os.path.exists(os.path.join(d, "truth.tsv")):
            scale.prepare([20])
        return ("20 Mb simulated pair, `-p auto`",
                ["-p", "auto", os.path.join(d, "query.fa"),
                 os.path.join(d, "subject.fa")])
    q, s, _ = sets()[st]
    return (SET_TITLES.get(st, st), [q] + ([s] if s else []))


def task_seconds(pid, seen):
    """Processor seconds of every thread the process ever had, from
    /proc/PID/task/*/schedstat (threads that ended keep their last value)."""
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    seen[tid] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    return sum(seen.values()) / 1e9


def timed_rate(argv, stdout_path, window=0.5):
    """timed(), plus the highest processor rate (cores) over windows of
    `window` s: what -P bounds at every moment, not only on average."""
    out = open(stdout_path, "wb")
    with open(stdout_path + ".err", "wb") as err:
        t0 = time.perf_counter()
        p = subprocess.Popen(argv, stdout=out, stderr=err)
        seen, most = {}, 0.0
        last_t, last_c = t0, 0.0
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            time.sleep(window)
            now, c = time.perf_counter(), task_seconds(p.pid, seen)
            if now - last_t >= window / 2:
                most = max(most, (c - last_c) / (now - last_t))
            last_t, last_c = now, c
        wall = time.perf_counter() - t0
    out.close()
    return (wall, ru.ru_utime, ru.ru_stime, ru.ru_maxrss,
            os.waitstatus_to_exitcode(status), most)


def cmd_cores(a):
    """Processor time / wall at each -P, the highest rate over half-second
    windows, the peak memory and the most threads kelp counted at work at
    once (its run summary)."""
    rows = ["| set | -P | wall s | user+sys s | (user+sys) / wall | highest rate, 0.5 s "
            "| peak RSS MiB | at work at once | load before |",
            "|---|---|---|---|---|---|---|---|---|"]
    odir = os.path.join(OUT, "cores")
    os.makedirs(odir, exist_ok=True)
    for st in (a.sets or CORES_SETS).split(","):
        label, files = cores_case(st)
        for p in (a.threads.split(",") if a.threads else CORES_P):
            out = os.path.join(odir, "%s_P%s.txt" % (st, p))
            load = os.getloadavg()[0]
            wall, user, sys_, rss, rc, most = timed_rate(
                [kelp_path(), "-d", "2", "-P", p] + files, out)
            if rc != 0:
                raise RuntimeError("kelp failed (%d) on %s at -P %s" % (rc, st, p))
            busy = "-"
            with open(out + ".err") as f:
                for line in f:
                    if line.startswith("  threads at work = at most "):
                        busy = line.split()[6]
            cpu = user + sys_
            rows.append("| %s | %s | %.1f | %.1f | %.2f | %.2f | %.0f | %s | %.1f |" % (
                label, p, wall, cpu, cpu / wall if wall > 0 else 0.0, most,
                rss / 1024.0, busy, load))
            print(rows[-1], flush=True)
    print("\n".join(rows))


def cmd_drafts(a):
    tools = a.tools.split(",") if a.tools else ["kelp"] + DRAFT_PEERS
    for st in (a.sets or DRAFT_SETS).split(","):
        if "kelp" in tools:
            for extra in DRAFT_KELP:
                measure("kelp", st, a.reps, extra,
                        tag="drafts_" + ("P" + extra[1] if extra else "default"))
        if st == "g":
            continue
        for tool in DRAFT_PEERS:
            if tool in tools:
                measure(tool, st, a.reps, tag="drafts")
    print("\n".join(drafts_table(load_results())))


def cmd_sweep(a):
    if not kelp_ready():
        print("kelp finds no alignment yet: sweep skipped", flush=True)
        return
    variants = SWEEP
    if a.variants:
        variants = [v.split() for v in a.variants]
    chosen = [sim_name(*x) for x in SIM]
    if getattr(a, "sets", None):
        chosen = a.sets.split(",")
    for st in chosen:
        for extra in variants:
            tag = "".join(c if c.isalnum() else "_" for c in "".join(extra))
            measure("kelp", st, a.reps, extra, tag="sweep_" + (tag or "defaults"))


def cmd_rescore(a):
    """Score the kept outputs again (after a change of the measures)."""
    for key, rec in load_results().items():
        q, s, truth = sets()[rec["set"]]
        fmt = rec.get("format") or tool_steps(rec["tool"], rec["set"])[1]
        out = rec.get("output") or tool_steps(rec["tool"], rec["set"])[0][-1][2]
        if not os.path.exists(out):
            print("no output kept for " + key)
            continue
        rec["output"], rec["format"] = out, fmt
        rec["score"] = score.score(fmt, out, q, s, truth)
        with open(os.path.join(RESULTS, key + ".json"), "w") as f:
            json.dump(rec, f, indent=1)
        summarise(rec)


# kelp's statistics options, on every set that measures sensitivity or
# specificity, beside the peers that print E-values
STATS_VARIANTS = [[], ["-g"], ["-u"], ["-g", "-u"]]
STATS_SETS = ["a", "b"] + [sim_name(*x) for x in SIM] + CONTROL_SETS
STATS_PEERS = ["blastn", "last"]
# where the contained alignments are counted (form 5), and with what
CONTAIN_SETS = MAIN_SETS + CONTROL_SETS
CONTAIN_VARIANTS = [[], ["-u"], ["-g", "-u"]]


def variant_tag(extra):
    return "".join(c if c.isalnum() else "_" for c in "".join(extra)) \
        or "defaults"


def contain_run(setname, extra):
    """kelp -d 5 on a set; count the alignments inside another one."""
    q, s, _ = sets()[setname]
    odir = os.path.join(OUT, setname)
    os.makedirs(odir, exist_ok=True)
    out = os.path.join(odir, "kelp.contain_%s.psl" % variant_tag(extra))
    argv = [kelp_path(), "-d", "5"] + list(extra) + [q] + ([s] if s else [])
    wall, user, sys_, rss, rc = timed(argv, out)
    if rc != 0:
        raise RuntimeError("kelp failed (%d): %s" % (rc, " ".join(argv)))
    rec = {"tool": "kelp", "set": setname, "extra": list(extra),
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "version": version("kelp"), "argv": argv,
           "alignments": sum(1 for _ in open(out) if not
                             _.startswith("track")),
           "contained": score.contained(out)}
    name = "%s__kelp__contain_%s.json" % (setname, variant_tag(extra))
    with open(os.path.join(RESULTS, name), "w") as f:
        json.dump(rec, f, indent=1)
    print("%-10s kelp -d 5 %-6s %d alignments, %d inside another" % (
        setname, " ".join(extra), rec["alignments"], rec["contained"]),
        flush=True)


def cmd_stats(a):
    """Sensitivity and specificity of -g and -u, kelp runs in parallel."""
    import concurrent.futures
    if not kelp_ready():
        print("kelp finds no alignment yet: skipped", flush=True)
        return
    os.makedirs(RESULTS, exist_ok=True)
    chosen = a.sets.split(",") if a.sets else STATS_SETS
    jobs = []
    for st in chosen:
        for extra in STATS_VARIANTS:
            jobs.append((measure, ("kelp", st, 1, extra,
                                   "stats_" + variant_tag(extra))))
        for tool in STATS_PEERS:
            jobs.append((measure, (tool, st, 1, (), "stats")))
    for st in (a.sets.split(",") if a.sets else CONTAIN_SETS):
        for extra in CONTAIN_VARIANTS:
            jobs.append((contain_run, (st, extra)))
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for f in [pool.submit(fn, *args) for fn, args in jobs]:
            f.result()


# ---------------------------------------------------------------- references

def ref_outputs():
    """(label, argv) of every reference output: forms 1 and 5 of each set."""
    res = []
    for st in MAIN_SETS:
        q, s, _ = sets()[st]
        for form in ("1", "5"):
            res.append(("%s.d%s" % (st, form),
                        [kelp_path(), "-d", form, q] + ([s] if s else [])))
    return res


def sha256_of_run(argv):
    h = hashlib.sha256()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    size = 0
    for block in iter(lambda: p.stdout.read(1 << 20), b""):
        h.update(block)
        size += len(block)
    if p.wait() != 0:
        raise RuntimeError("kelp failed: " + " ".join(argv))
    return h.hexdigest(), size


def cmd_ref(a):
    if not kelp_ready():
        print("kelp finds no alignment yet: reference check skipped",
              flush=True)
        return 0
    sums_path = os.path.join(REF, "SHA256SUMS")
    known = {}
    if os.path.exists(sums_path) and not a.update:
        with open(sums_path) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    digest, label = line.split()[:2]
                    known[label] = digest
    fresh = {}
    sizes = {}
    bad = []
    for label, argv in ref_outputs():
        digest, size = sha256_of_run(argv)
        fresh[label] = digest
        sizes[label] = size
        if label in known:
            ok = known[label] == digest
            if not ok:
                bad.append(label)
            print("ref %-14s %s (%d bytes)" % (label, "same" if ok
                                               else "DIFFERS", size),
                  flush=True)
    if not known:
        os.makedirs(REF, exist_ok=True)
        rev = os.environ.get("KELP_REV", "?")
        with open(sums_path, "w") as f:
            f.write("# kelp forms 1 and 5 (stdout), build of tree %s, %s\n"
                    % (rev, datetime.date.today().isoformat()))
            for label, _ in ref_outputs():
                f.write("%s  %s  %d\n" % (fresh[label], label,
                                          sizes[label]))
        print("reference sums written to %s" % sums_path, flush=True)
        return 0
    if bad:
        print("kelp output differs from the reference: " + ", ".join(bad),
              flush=True)
        return 1
    return 0


# ---------------------------------------------------------------- report

def load_results():
    res = {}
    if not os.path.isdir(RESULTS):
        return res
    for name in sorted(os.listdir(RESULTS)):
        if name.endswith(".json"):
            with open(os.path.join(RESULTS, name)) as f:
                rec = json.load(f)
            res[name[:-5]] = rec
    return res


def stats_of(rec, label="search"):
    runs = rec["steps"][label]["runs"]
    w = sorted(r["wall"] for r in runs)
    cpu = statistics.median(r["user"] + r["sys"] for r in runs)
    rss = max(r["rss_kib"] for r in runs) / 1024.0
    return statistics.median(w), w[0], w[-1], cpu, rss, len(runs)


def fmt_time(med, lo, hi, n):
    if n == 1:
        return "%.2f (1 run)" % med
    return "%.2f (%.2f-%.2f)" % (med, lo, hi)


def pct(a, b):
    return "%.1f" % (100.0 * a / b) if b else "-"


TOOL_TITLES = {"kelp": "kelp", "blastn": "blastn", "last": "LAST",
               "lastz": "lastz", "minimap2": "minimap2"}


def search_and_index(rec):
    """Median wall s (the index step of LAST added), its text, user+sys s
    and peak RSS MiB of a record."""
    med, lo, hi, cpu, rss, n = stats_of(rec)
    wall = fmt_time(med, lo, hi, n)
    if "index" in rec["steps"]:
        im, _, _, icpu, irss, _ = stats_of(rec, "index")
        wall += " + index %.2f" % im
        med += im
        cpu += icpu
        rss = max(rss, irss)
    return med, wall, cpu, rss


def genome_table(res, st):
    lines = ["| tool | wall s, median (min-max) | user+sys s | peak RSS MiB "
             "| alignments | query covered % | kelp/peer wall | "
             "kelp/peer RSS |",
             "|---|---|---|---|---|---|---|---|"]
    kelp = res.get("%s__kelp" % st)
    kw = kr = None
    if kelp:
        kw, _, _, _, kr, _ = stats_of(kelp)
    for tool in TOOLS:
        rec = res.get("%s__%s" % (st, tool))
        if not rec:
            continue
        med, wall, cpu, rss = search_and_index(rec)
        sc = rec["score"]
        cov = pct(sc["covered"], sc["query_bases"])
        if not sc["with_evalues"]:
            cov += " (unfiltered)"
        ratio_w = ratio_r = "-"
        if kelp and tool != "kelp":
            ratio_w = "%.2f" % (kw / med)
            ratio_r = "%.2f" % (kr / rss)
        lines.append("| %s | %s | %.2f | %.0f | %d | %s | %s | %s |" % (
            TOOL_TITLES[tool], wall, cpu, rss, sc["alignments"], cov,
            ratio_w, ratio_r))
    return lines


def sim_table(res):
    head = "| pair (subst., indel) |"
    sep = "|---|"
    for tool in TOOLS:
        head += " %s recovered %% (s) |" % TOOL_TITLES[tool]
        sep += "---|"
    lines = [head, sep]
    for sub, indel in SIM:
        st = sim_name(sub, indel)
        row = "| %d %%, %d %% |" % (sub, indel)
        for tool in TOOLS:
            rec = res.get("%s__%s" % (st, tool))
            if not rec:
                row += " - |"
                continue
            med = stats_of(rec)[0]
            if "index" in rec["steps"]:
                med += stats_of(rec, "index")[0]
            sc = rec["score"]
            row += " %s (%.2f) |" % (pct(sc["recovered"], sc["regions"]),
                                     med)
        lines.append(row)
    lines.append("")
    lines.append("Spurious alignments (E <= 1e-3, or all for lastz and "
                 "minimap2, outside every planted region):")
    lines.append("")
    lines.append("| pair | " + " | ".join(TOOL_TITLES[t] for t in TOOLS)
                 + " |")
    lines.append("|---|" + "---|" * len(TOOLS))
    for sub, indel in SIM:
        st = sim_name(sub, indel)
        row = "| %d %%, %d %% |" % (sub, indel)
        for tool in TOOLS:
            rec = res.get("%s__%s" % (st, tool))
            row += " %s |" % (rec["score"]["spurious"] if rec else "-")
        lines.append(row)
    return lines


def scale_table(res):
    lines = ["| subject | wall s (min-max) | user+sys s | peak RSS MiB | "
             "wall s per subject Mb | user+sys s per Mb |",
             "|---|---|---|---|---|---|"]
    rows = [("b_%dMb" % mb, mb) for mb in TRUNC_MB]
    rows.append(("b", 5.454))
    for st, mb in rows:
        rec = res.get("%s__kelp" % st)
        if not rec:
            continue
        med, lo, hi, cpu, rss, n = stats_of(rec)
        lines.append("| %s Mb | %s | %.2f | %.0f | %.2f | %.2f |" % (
            mb, fmt_time(med, lo, hi, n), cpu, rss, med / mb, cpu / mb))
    return lines


def sweep_table(res):
    variants = {}
    for key, rec in res.items():
        if "__kelp__sweep" in key:
            variants.setdefault(" ".join(rec["extra"]) or "(defaults)",
                                {})[rec["set"]] = rec
    if not variants:
        return []
    head = "| kelp options |"
    sep = "|---|"
    for sub, indel in SIM:
        head += " %d/%d %% |" % (sub, indel)
        sep += "---|"
    head += " total wall s | total user+sys s |"
    sep += "---|---|"
    lines = [head, sep]
    known = ["(defaults)"] + [" ".join(v) for v in SWEEP if v]
    for name in sorted(variants, key=lambda v: (known.index(v) if v in known
                                                else len(known), v)):
        by_set = variants[name]
        row = "| `%s` |" % name
        tw = tc = 0.0
        for sub, indel in SIM:
            rec = by_set.get(sim_name(sub, indel))
            if not rec:
                row += " - |"
                continue
            med, _, _, cpu, _, _ = stats_of(rec)
            tw += med
            tc += cpu
            sc = rec["score"]
            row += " %s |" % pct(sc["recovered"], sc["regions"])
        row += " %.2f | %.2f |" % (tw, tc)
        lines.append(row)
    return lines


def option_cost_table(res):
    """kelp option variants measured on the genome sets, next to defaults."""
    rows = []
    for st in ("b", "c"):
        base = res.get("%s__kelp" % st)
        variants = [r for k, r in sorted(res.items())
                    if k.startswith(st + "__kelp__sweep")]
        if not variants:
            continue
        for rec in ([base] if base else []) + variants:
            med, lo, hi, cpu, rss, n = stats_of(rec)
            sc = rec["score"]
            rows.append("| %s | `%s` | %s | %.2f | %.0f | %d | %s |" % (
                st, " ".join(rec["extra"]) or "(defaults)",
                fmt_time(med, lo, hi, n), cpu, rss, sc["alignments"],
                pct(sc["covered"], sc["query_bases"])))
    if not rows:
        return []
    return ["| set | kelp options | wall s | user+sys s | peak RSS MiB | "
            "alignments | query covered % |",
            "|---|---|---|---|---|---|---|"] + rows


def later_build_table(res):
    """kelp runs of later builds (run --tag build_...), beside the main one."""
    rows = []
    for st in MAIN_SETS:
        base = res.get("%s__kelp" % st)
        later = sorted((r for k, r in res.items()
                        if k.startswith(st + "__kelp__build_")),
                       key=lambda r: r["date"])
        if not later:
            continue
        for rec in ([base] if base else []) + later:
            med, lo, hi, cpu, rss, n = stats_of(rec)
            sc = rec["score"]
            rows.append("| %s | %s | %s | %.2f | %.0f | %d | %s |" % (
                st, rec["version"], fmt_time(med, lo, hi, n), cpu, rss,
                sc["alignments"], pct(sc["covered"], sc["query_bases"])))
    if not rows:
        return []
    return ["| set | kelp build | wall s | user+sys s | peak RSS MiB | "
            "alignments | query covered % |",
            "|---|---|---|---|---|---|---|"] + rows


def threads_table(res):
    """kelp at several -P beside the peers at one and eight threads."""
    rows = []
    for st in THREAD_SETS.split(","):
        for key, label in ([("kelp__threads_P" + (p or "default"),
                             "kelp -P " + (p or "default (%d)" % min(
                                 64, len(os.sched_getaffinity(0)))))
                            for p in KELP_THREADS] +
                           [("%s__threads_t%d" % (t, n),
                             "%s, %d thread%s" % (TOOL_TITLES[t], n,
                                                  "s" if n > 1 else ""))
                            for t in THREAD_PEERS for n in (1, 8)]):
            rows += tool_row(res, st, key, st, label)
    if not rows:
        return []
    return ["| set | tool, threads | wall s | user+sys s | peak RSS MiB | "
            "alignments |", "|---|---|---|---|---|---|"] + rows


def tool_row(res, st, key, name, label):
    """The row of one tool on one set as a list (empty when not measured):
    set name, tool label, wall, user+sys, peak RSS, alignments."""
    rec = res.get("%s__%s" % (st, key))
    if not rec:
        return []
    _, wall, cpu, rss = search_and_index(rec)
    return ["| %s | %s | %s | %.2f | %.0f | %d |" % (
        name, label, wall, cpu, rss, rec["score"]["alignments"])]


DRAFT_TITLES = {
    "e": "10 000 contigs of 60-300 bp against Klebs_HS11286",
    "e_swap": "Klebs_HS11286 against the 10 000 contigs",
    "f": "200 contigs of 5-100 kb against Klebs_HS11286",
    "f_swap": "Klebs_HS11286 against the 200 contigs",
    "g": "Klebs_Kp1084 uncut against Klebs_HS11286",
}


def drafts_table(res):
    """Draft assemblies on either side, kelp at -P 1 and its default."""
    rows = []
    for st in DRAFT_SETS.split(","):
        keys = [("kelp__drafts_" + ("P" + e[1] if e else "default"),
                 "kelp -P " + (e[1] if e else "default (%d)" % min(
                     64, len(os.sched_getaffinity(0)))))
                for e in DRAFT_KELP]
        keys += [("%s__drafts" % t, TOOL_TITLES[t]) for t in DRAFT_PEERS]
        for key, label in keys:
            rows += tool_row(res, st, key, DRAFT_TITLES[st], label)
    if not rows:
        return []
    return ["| set | tool | wall s | user+sys s | peak RSS MiB | "
            "alignments |", "|---|---|---|---|---|---|"] + rows


def stats_table(res):
    """Rows: kelp variants and peers; columns: recovery, coverage, control
    alignments at E <= 1e-3, wall time on (b)."""
    rows = [("kelp " + (" ".join(v) or "(defaults)"),
             "kelp__stats_" + variant_tag(v)) for v in STATS_VARIANTS]
    rows += [(TOOL_TITLES[t], t + "__stats") for t in STATS_PEERS]
    if not any("%s__%s" % (st, key) in res for _, key in rows
               for st in STATS_SETS):
        return []
    sims = [sim_name(*x) for x in SIM]
    head = ("| tool | planted regions recovered, 6 pairs | (a) covered % | "
            "(b) covered % | " + " | ".join(
                "%s aln. E <= 1e-3" % c for c in CONTROL_SETS) +
            " | (b) wall s |")
    lines = [head, "|---" * (5 + len(CONTROL_SETS)) + "|"]
    for title, key in rows:
        def rec(st):
            return res.get("%s__%s" % (st, key))
        found = sum(rec(st)["score"]["recovered"] for st in sims if rec(st))
        total = sum(rec(st)["score"]["regions"] for st in sims if rec(st))
        cells = ["%d / %d (%s %%)" % (found, total, pct(found, total))
                 if total else "-"]
        for st in ("a", "b"):
            r = rec(st)
            cells.append(pct(r["score"]["covered"], r["score"]["query_bases"])
                         if r else "-")
        for st in CONTROL_SETS:
            r = rec(st)
            cells.append(str(r["score"]["alignments_emax"]) if r else "-")
        r = rec("b")
        cells.append("%.2f" % stats_of(r)[0] if r else "-")
        lines.append("| %s | %s |" % (title, " | ".join(cells)))
    return lines


def contain_table(res):
    found = {k: r for k, r in res.items() if "__kelp__contain_" in k}
    if not found:
        return []
    head = "| kelp options | " + " | ".join(CONTAIN_SETS) + " |"
    lines = [head, "|---" * (1 + len(CONTAIN_SETS)) + "|"]
    for v in CONTAIN_VARIANTS:
        cells = []
        for st in CONTAIN_SETS:
            r = found.get("%s__kelp__contain_%s" % (st, variant_tag(v)))
            cells.append("%d of %d" % (r["contained"], r["alignments"])
                         if r else "-")
        lines.append("| `%s` | %s |" % (" ".join(v) or "(defaults)",
                                        " | ".join(cells)))
    return lines


BEGIN = "<!-- tables:begin (written by bench.py report) -->"
END = "<!-- tables:end -->"


def add_section(out, title, lines):
    """A "###" section with its table; nothing for an empty table."""
    if lines:
        out.extend(["### " + title, ""] + lines + [""])


def cmd_report(a):
    res = load_results()
    out = [BEGIN, ""]
    dates = sorted(r["date"] for r in res.values())
    loads = [r["load_before"] for r in res.values()]
    out.append("Measured %s to %s on %s: %d cores (nproc), %s; load average "
               "before the runs %.1f to %.1f. The machine was shared with "
               "other users during the runs, so wall times carry noise." % (
                   dates[0] if dates else "-", dates[-1] if dates else "-",
                   os.uname().nodename, os.cpu_count(), mem_total(),
                   min(loads) if loads else 0, max(loads) if loads else 0))
    out.append("")
    out.append("Versions: " + "; ".join(
        v if v.lower().startswith(TOOL_TITLES[t].lower()) or
        v.lower().startswith("lastal") else "%s %s" % (TOOL_TITLES[t], v)
        for t, v in versions(res).items()))
    out.append("")
    for st in ("a", "b", "c"):
        add_section(out, SET_TITLES[st], genome_table(res, st))
    add_section(out, "(d) simulated pairs: planted regions recovered "
                "(wall s of the run in brackets)", sim_table(res))
    add_section(out, "(d) kelp options on the simulated pairs: regions "
                "recovered %", sweep_table(res))
    add_section(out, "Cost of those options on the genome sets",
                option_cost_table(res))
    add_section(out, "Later kelp builds on the same sets",
                later_build_table(res))
    add_section(out, "Statistics options: sensitivity and specificity "
                "(`-g`, `-u`; controls: the query against the other "
                "genome reversed or dinucleotide-shuffled)", stats_table(res))
    add_section(out, "Trust: true pairs and controls without homology "
                "(`bench/run.sh trust`)", trust.control_table(sys.modules[__name__], res))
    add_section(out, "Trust: distant homology, `-x distant`",
                trust.distant_table(sys.modules[__name__], res))
    add_section(out, "Trust: the `-R` mask beside tantan's",
                trust.mask_table(sys.modules[__name__], res))
    add_section(out, "Threads: kelp at several -P, the peers at one and "
                "eight threads", threads_table(res))
    add_section(out, "Draft assemblies as the first file and as the second "
                "(peers single-threaded)", drafts_table(res))
    add_section(out, "Alignments whose aligned pairs all lie inside "
                "another alignment (form 5)", contain_table(res))
    sc = scale_table(res)
    if len(sc) > 2:  # a header alone: no truncated subject was measured
        add_section(out, "kelp time against subject length "
                    "(query Klebs_HS11286, subject Klebs_Kp1084 truncated)", sc)
    out.append(END)
    path = os.path.join(BENCH, "RESULTS.md")
    text = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    if BEGIN in text and END in text:
        pre = text[:text.index(BEGIN)]
        post = text[text.index(END) + len(END):]
        text = pre + "\n".join(out) + post
    else:
        text = "# Benchmarks\n\n" + "\n".join(out) + "\n"
    with open(path, "w") as f:
        f.write(text)
    print("wrote " + path)


def versions(res):
    v = {}
    for tool in TOOLS:
        for rec in res.values():
            if rec["tool"] == tool:
                v[tool] = rec["version"]
    return v


def mem_total():
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
        return "%.0f GiB memory" % (kib / 1048576.0)
    except (OSError, ValueError, IndexError):
        return "memory unknown"


def write_section(begin, end, heading, text):
    """Puts `text` (lines from `begin` to `end`, the markers included) in
    bench/RESULTS.md in place of the lines between the markers, or at the
    end under `heading`."""
    res = os.path.join(BENCH, "RESULTS.md")
    with open(res) as f:
        doc = f.read()
    if begin in doc and end in doc:
        a = doc.index(begin)
        b = doc.index(end) + len(end)
        doc = doc[:a] + "\n".join(text) + doc[b:]
    else:
        doc = doc.rstrip("\n") + "\n\n## " + heading + "\n\n" + "\n".join(text) + "\n"
    with open(res + ".tmp", "w") as f:
        f.write(doc)
    os.replace(res + ".tmp", res)


def freeze_kelp():
    """Run a private copy of the binary: a rebuild during the bench (other
    people work in the same tree) must not change kelp between two sets."""
    src = kelp_path()
    if not os.access(src, os.X_OK):
        return
    if "KELP_REV" not in os.environ:
        rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short",
                              "HEAD"], capture_output=True,
                             text=True).stdout.strip()
        if subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--",
                           "src"], capture_output=True,
                          text=True).stdout.strip():
            rev += " with uncommitted changes in src/"
        os.environ["KELP_REV"] = rev
    os.makedirs(WORK, exist_ok=True)
    dst = os.path.join(WORK, "kelp-under-test")
    if os.path.abspath(src) != dst:
        shutil.copy2(src, dst + ".tmp")
        os.replace(dst + ".tmp", dst)
        os.environ["KELP"] = dst


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    sub.add_parser("prepare")
    r = sub.add_parser("run")
    r.add_argument("--tools")
    r.add_argument("--sets")
    r.add_argument("--reps", type=int, default=3)
    r.add_argument("--slow-reps", type=int, default=1)
    r.add_argument("--tag", help="keep these runs apart (a later build)")
    s = sub.add_parser("sweep")
    s.add_argument("--reps", type=int, default=1)
    s.add_argument("--variants", nargs="*")
    s.add_argument("--sets")
    t = sub.add_parser("stats")
    t.add_argument("--sets")
    t.add_argument("--jobs", type=int, default=3)
    th = sub.add_parser("threads")
    th.add_argument("--reps", type=int, default=1)
    th.add_argument("--sets")
    co = sub.add_parser("cores")
    co.add_argument("--sets")
    co.add_argument("--threads", help="-P values, comma-separated")
    dr = sub.add_parser("drafts")
    dr.add_argument("--reps", type=int, default=1)
    dr.add_argument("--sets")
    dr.add_argument("--tools")
    tr = sub.add_parser("trust")
    tr.add_argument("--sets")
    tr.add_argument("--tools")
    tr.add_argument("--jobs", type=int, default=3)
    tr.add_argument("--reps", type=int, default=1)
    f = sub.add_parser("ref")
    f.add_argument("--update", action="store_true")
    sub.add_parser("report")
    sub.add_parser("rescore")
    import scale  # it imports this module, so not at the top
    scale.add_arguments(sub.add_parser("scale"))
    import reads
    reads.add_arguments(sub.add_parser("reads"))
    import distant  # the same
    distant.add_arguments(sub.add_parser("distant"))
    import drafts_big
    drafts_big.add_arguments(sub.add_parser("drafts-big"))
    import memory
    memory.add_arguments(sub.add_parser("memory"))
    import mammal
    mammal.add_arguments(sub.add_parser("mammal"))
    al = sub.add_parser("all")
    al.add_argument("--reps", type=int, default=3)
    al.add_argument("--slow-reps", type=int, default=1)
    a = ap.parse_args()
    if a.cmd in ("run", "sweep", "ref", "stats", "threads", "cores", "drafts", "trust",
                 "all", "scale", "reads", "distant", "drafts-big",
                 "memory", "mammal"):
        freeze_kelp()
    if a.cmd == "prepare":
        prepare()
    elif a.cmd == "run":
        prepare()
        cmd_run(a)
    elif a.cmd == "sweep":
        prepare()
        cmd_sweep(a)
    elif a.cmd == "ref":
        prepare()
        return cmd_ref(a)
    elif a.cmd == "stats":
        prepare()
        cmd_stats(a)
    elif a.cmd == "threads":
        prepare()
        cmd_threads(a)
    elif a.cmd == "cores":
        prepare()
        cmd_cores(a)
    elif a.cmd == "drafts":
        prepare()
        cmd_drafts(a)
    elif a.cmd == "trust":
        prepare()
        trust.cmd_trust(a, sys.modules[__name__])
    elif a.cmd == "report":
        cmd_report(a)
    elif a.cmd == "rescore":
        cmd_rescore(a)
    elif a.cmd == "scale":
        return scale.cmd_scale(a)
    elif a.cmd == "reads":
        return reads.cmd_reads(a)
    elif a.cmd == "distant":
        return distant.cmd(a)
    elif a.cmd == "drafts-big":
        return drafts_big.cmd(a)
    elif a.cmd == "memory":
        return memory.cmd(a)
    elif a.cmd == "mammal":
        return mammal.cmd(a)
    elif a.cmd == "all":
        prepare()
        a.tools = a.sets = a.tag = None
        cmd_run(a)
        a.variants = None
        sweep_reps = a.reps
        a.reps = 1
        cmd_sweep(a)
        a.sets = COST_SETS
        a.variants = [" ".join(v) for v in COST_VARIANTS]
        cmd_sweep(a)
        a.reps = sweep_reps
        a.update = False
        rc = cmd_ref(a)
        cmd_report(a)
        return rc
    return 0


if __name__ == "__main__":
    sys.exit(main())
