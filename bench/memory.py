#!/usr/bin/env python3
"""Peak memory against -P: `bash bench/run.sh memory`.

kelp at -P 1, 4, 8 and 15 on the Klebsiella pair (HS11286 x Kp1084, -d 2),
on the 20 and 40 Mb pairs of bench/scale.py with `-p auto`, and on the 1 Mb
contig against the simulated 3 Gb genome of bench/big_subject.sh (`-p auto
-l`); wall, user+sys, peak RSS, and whether the output is the bytes of the
-P 1 run. LAST beside it where it fits: lastdb then lastal at -P 1 and 15 on
the pairs; against the 3 Gb genome, at -P 4 only, the contig is LAST's
database and the genome its query (a database of the genome would not fit beside the others
on a shared machine).

The 3 Gb genome is read from $KELP_BIG_DATA (default bench/work/big), made
there as big_subject.sh makes it when missing. With $KELP_BENCH_LOCK set,
kelp's runs on the scale pairs and every run on the genome hold an exclusive
flock on that file (a machine whose big runs take turns). One JSON per run under
bench/work/memory; the table goes to the memory section of RESULTS.md.
"""
import datetime
import fcntl
import hashlib
import json
import os
import subprocess
import sys

import bench

CASES = ["klebs", "sim20", "sim40", "big"]
THREADS = ["1", "4", "8", "15"]
LAST_THREADS = ["1", "15"]
LAST_BIG = "4"  # LAST's -P on the 3 Gb genome
DIR = os.path.join(bench.WORK, "memory")
BEGIN = "<!-- memory:begin (written by bench.py memory) -->"
END = "<!-- memory:end -->"
TITLES = {"klebs": "HS11286 x Kp1084 `-d 2`",
          "sim20": "20 Mb pair `-p auto`",
          "sim40": "40 Mb pair `-p auto`",
          "big": "1 Mb contig x 3 Gb genome `-p auto -l`"}


def big_data():
    return os.environ.get("KELP_BIG_DATA", os.path.join(bench.WORK, "big"))


def big_files():
    """(contig, genome), made by the generator when missing."""
    d = big_data()
    letters = 3000000000
    genome = os.path.join(d, "genome_%d.fa" % letters)
    contig = os.path.join(d, "contig_%d.fa" % letters)
    origin = os.path.join(d, "origin_%d.txt" % letters)
    if not (os.path.getsize(genome) if os.path.exists(genome) else 0) or \
            not os.path.exists(origin) or not os.path.getsize(origin):
        os.makedirs(d, exist_ok=True)
        sim = os.path.join(d, "genome_sim")
        subprocess.run(["g++", "-O2", "-std=c++20", "-o", sim,
                        os.path.join(bench.BENCH, "genome_sim.cpp")],
                       check=True)
        with open(origin + ".tmp", "w") as f:
            subprocess.run([sim, "2026", str(letters), "24", "1000000",
                            genome, contig], stdout=f, check=True)
        os.replace(origin + ".tmp", origin)
    return contig, genome


def klebs():
    """The Klebsiella pair, decompressed into the bench's data folder."""
    os.makedirs(bench.DATA, exist_ok=True)
    for name in ("Klebs_HS11286", "Klebs_Kp1084"):
        dst = bench.data(name + ".fna")
        if not os.path.exists(dst):
            with open(dst + ".tmp", "wb") as f:
                subprocess.run(["xz", "-dc", os.path.join(
                    bench.SHARED, name + ".fna.xz")], stdout=f, check=True)
            os.rename(dst + ".tmp", dst)


def case_files(case):
    """(query, subject, kelp options)."""
    if case == "klebs":
        q, s, _ = bench.sets()["b"]
        return q, s, []
    if case in ("sim20", "sim40"):
        import scale
        mb = int(case[3:])
        scale.prepare([mb])
        d = scale.pair_dir(mb)
        return (os.path.join(d, "query.fa"), os.path.join(d, "subject.fa"),
                ["-p", "auto"])
    q, s = big_files()
    return q, s, ["-p", "auto", "-l"]


class Turn:
    """The shared lock of big runs, when the environment names one."""

    def __init__(self, wanted):
        path = os.environ.get("KELP_BENCH_LOCK") if wanted else None
        self.f = open(path, "a") if path else None

    def __enter__(self):
        if self.f:
            fcntl.flock(self.f, fcntl.LOCK_EX)

    def __exit__(self, *exc):
        if self.f:
            fcntl.flock(self.f, fcntl.LOCK_UN)
            self.f.close()


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def record_path(case, tool, p):
    return os.path.join(DIR, "%s__%s__P%s.json" % (case, tool, p))


def steps(case, tool, p):
    """[(argv, stdout path)] of one run."""
    q, s, opts = case_files(case)
    odir = os.path.join(DIR, case)
    os.makedirs(odir, exist_ok=True)
    if tool == "kelp":
        out = os.path.join(odir, "kelp_P%s.tab" % p)
        return [([bench.kelp_path(), "-d", "2", "-P", p] + opts + [q, s],
                 out)]
    db = os.path.join(odir, "lastdb_P%s" % p)
    out = os.path.join(odir, "last_P%s.tab" % p)
    if case == "big":
        # soft-masked inputs: lastdb -c keeps the contig's repeats from
        # seeding, as -l does for kelp
        return [(["lastdb", "-c", "-P" + p, db, q], None),
                (["lastal", "-P" + p, "-f", "BlastTab", db, s], out)]
    return [(["lastdb", "-P" + p, db, s], None),
            (["lastal", "-P" + p, "-f", "BlastTab", db, q], out)]


def run_steps(rec, steps, locked):
    """Run the steps in turn (holding the shared lock when `locked`); wall
    and processor time summed into rec, peak the largest of the steps."""
    wall = cpu = 0.0
    peak = 0
    with Turn(locked):
        rec["load_before"] = os.getloadavg()[0]
        for argv, out in steps:
            w, u, s, rss, rc = bench.timed(argv, out)
            if rc != 0:
                raise RuntimeError("failed (%d): %s" % (rc, " ".join(argv)))
            rec["steps"].append({"argv": argv, "wall": w, "user": u,
                                 "sys": s, "rss_kib": rss})
            wall, cpu, peak = wall + w, cpu + u + s, max(peak, rss)
            if out:
                rec["output"] = out
        rec["load_after"] = os.getloadavg()[0]
    rec.update(wall=wall, cpu=cpu, peak_mib=peak / 1024.0)


def run_one(case, tool, p):
    rec = {"case": case, "tool": tool, "threads": int(p),
           "date": datetime.datetime.now().isoformat(timespec="seconds"),
           "version": bench.version("kelp" if tool == "kelp" else "last"),
           "steps": []}
    run_steps(rec, steps(case, tool, p),
              case == "big" or (tool == "kelp" and case != "klebs"))
    rec["sha256"] = digest(rec["output"])
    rec["lines"] = sum(1 for line in open(rec["output"], "rb")
                       if not line.startswith(b"#"))
    with open(record_path(case, tool, p), "w") as f:
        json.dump(rec, f, indent=1)
    print("%-6s %-5s -P %-3s wall %8.1f s  user+sys %8.1f s  peak %8.0f MiB"
          "  load %.1f, %.1f" % (case, tool, p, rec["wall"], rec["cpu"],
                                 rec["peak_mib"], rec["load_before"],
                                 rec["load_after"]), flush=True)
    return rec


def load(case, tool, p):
    try:
        with open(record_path(case, tool, p)) as f:
            return json.load(f)
    except OSError:
        return None


def tree(r):
    """The kelp tree of a record, "-" for a peer's."""
    v = r["version"]
    return v[v.index("(tree ") + 6:-1] if r["tool"] != "last" and \
        "(tree " in v else "-"


def rows(cases):
    out = ["| case | tool | -P | wall s | user+sys s | peak RSS MiB | peak / "
           "-P 1 peak | peak / LAST peak (-P 1; 4 on the genome) | same bytes as -P 1 | "
           "alignments | tree | load before, after |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for case in cases:
        one = load(case, "kelp", "1")
        last1 = load(case, "last", "1") or load(case, "last", LAST_BIG)
        for tool, ps in (("kelp", THREADS), ("last", LAST_THREADS + [LAST_BIG])):
            for p in ps:
                r = load(case, tool, p)
                if not r:
                    continue
                rel = "%.2f" % (r["peak_mib"] / one["peak_mib"]) \
                    if one and tool == "kelp" else "-"
                vs_last = "%.2f" % (r["peak_mib"] / last1["peak_mib"]) \
                    if last1 and tool == "kelp" else "-"
                same = ("yes" if r["sha256"] == one["sha256"] else "**no**") \
                    if one and tool == "kelp" else "-"
                out.append("| %s | %s | %s | %.1f | %.1f | %.0f | %s | %s | %s"
                           " | %d | %s | %.1f, %.1f |" % (
                               TITLES[case], "kelp" if tool == "kelp" else
                               "LAST", p, r["wall"], r["cpu"], r["peak_mib"],
                               rel, vs_last, same, r["lines"], tree(r),
                               r["load_before"], r["load_after"]))
    return out


def report(cases):
    recs = [r for r in (load(c, t, p) for c in cases for t, ps in
                        (("kelp", THREADS), ("last", LAST_THREADS + [LAST_BIG]))
                        for p in ps) if r]
    if not recs:
        print("no memory run measured yet")
        return
    dates = sorted(r["date"] for r in recs)
    kelp_v = sorted(set(r["version"] for r in recs if r["tool"] == "kelp"))
    last_v = sorted(set(r["version"] for r in recs if r["tool"] == "last"))
    out = [BEGIN, "", "### Peak memory against -P (`bash bench/run.sh "
           "memory`)", "",
           "Measured %s to %s on %s: %d cores (nproc), %s, shared with "
           "other work (load average of 1 min before and after each run in "
           "the last column). One run of each. kelp: %s. LAST: %s." % (
               dates[0], dates[-1], os.uname().nodename, os.cpu_count(),
               bench.mem_total(), "; ".join(kelp_v), "; ".join(last_v) or
               "not run"), "",
           "`kelp -d 2 -P N [options] Q S`; LAST: `lastdb -PN db S` then "
           "`lastal -PN -f BlastTab db Q` (wall and processor time summed, "
           "peak the larger of the two). On the 3 Gb genome LAST's database "
           "is the contig (`lastdb -c`) and the genome its query. Peak RSS "
           "from wait4. \"same bytes\": the output's SHA-256 equals the -P 1 "
           "run's.", ""]
    out += rows(cases) + ["", END]
    path = os.path.join(bench.BENCH, "RESULTS.md")
    bench.write_section(BEGIN, END, "Peak memory against -P (`bash bench/run.sh memory`)", out)
    print("\n".join(out[out.index(rows([])[0]):]))
    print("wrote the memory section of " + path)


def add_arguments(p):
    p.add_argument("--cases", help="of %s, comma-separated" % ",".join(CASES))
    p.add_argument("--threads", help="kelp's -P values, comma-separated")
    p.add_argument("--last-threads", help="LAST's -P values ('' for none)")
    p.add_argument("--report-only", action="store_true",
                   help="write the table from the kept runs")


def cmd(a):
    cases = a.cases.split(",") if a.cases else CASES
    if not a.report_only:
        if "klebs" in cases:
            klebs()
        kp = a.threads.split(",") if a.threads else THREADS
        lp = LAST_THREADS if a.last_threads is None else \
            [x for x in a.last_threads.split(",") if x]
        for case in cases:
            for p in kp:
                run_one(case, "kelp", p)
            # one LAST run on the 3 Gb genome, on 4 threads: lastal holds a
            # batch of whole query chromosomes per thread (10.9 GB after
            # 26 s at -P 15), and at one thread it takes the better part of
            # an hour
            for p in (([LAST_BIG] if lp else []) if case == "big" else lp):
                run_one(case, "last", p)
    report(CASES)  # every case measured so far, not only those of this run
    return 0


if __name__ == "__main__":
    sys.exit(bench.main())
