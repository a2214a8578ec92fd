#!/usr/bin/env python3
"""Candidates for -x distant, measured side by side.

  bench/run.sh distant [--cands NAME,..] [--sets S,..] [--jobs N]
                       [--threads P] [--peers] [--table]

Every candidate (an option list, CANDIDATES below) runs on the distant pairs
(human against mouse mitochondrion; the planted pair of `bench/run.sh
trust`; pairs simulated at 35 and 40 % substitutions, and one at 40 % where
the three changes of a letter are alike), on the controls
without homology (the mitochondrion and Klebs_Kp1084 written backwards and
dinucleotide-shuffled) and on the Klebsiella pair HS11286 x Kp1084 for its
processor time. LAST with last-train's scoring runs on the distant pairs;
the default of the base tree (KELP_BASE, a kelp binary built from the tree
the time target is set against) on the planted and the Klebsiella pair.

Scores: coverage of the query at E <= 1e-3; on the simulated pairs also the
planted regions recovered (half of the region on both sides, bench/score.py)
and the coverage of the planted query intervals. One JSON per (candidate,
set) under bench/work/results/distant; --table prints the markdown table of
bench/RESULTS.md from them.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

import bench
import score

# name -> options
CANDIDATES = {
    "default": [],
    "distant_old": ["-g", "-R", "-X", "50", "-m", "30"],
    "X50_m35": ["-g", "-R", "-X", "50", "-m", "35"],
    "M5": ["-g", "-R", "-M", "5", "-X", "50", "-m", "30"],
    "M5_X100": ["-g", "-R", "-M", "5", "-X", "100", "-m", "30"],
    "M5_X100_m35": ["-g", "-R", "-M", "5", "-X", "100", "-m", "35"],
    "M5_noR_X100_m35": ["-g", "-M", "5", "-X", "100", "-m", "35"],
    "M5_X30_m35": ["-g", "-R", "-M", "5", "-X", "30", "-m", "35"],
    "M5_X70_m35": ["-g", "-R", "-M", "5", "-X", "70", "-m", "35"],
    "M5_X100_m33": ["-g", "-R", "-M", "5", "-X", "100", "-m", "33"],
    "M5_X50_m33": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33"],
    "M5_X50_m34": ["-g", "-R", "-M", "5", "-X", "50", "-m", "34"],
    "M5_X50_m35": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35"],
    "M5_X50_m35_i5": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5"],
    "M5_X40_m36_i6": ["-g", "-R", "-M", "5", "-X", "40", "-m", "36", "-i", "6"],
    "M5_X50_m36_i5": ["-g", "-R", "-M", "5", "-X", "50", "-m", "36", "-i", "5"],
    "M5_X50_m36": ["-g", "-R", "-M", "5", "-X", "50", "-m", "36"],
    "M5_X50_m37_i5": ["-g", "-R", "-M", "5", "-X", "50", "-m", "37", "-i", "5"],
    "M5_X50_m37": ["-g", "-R", "-M", "5", "-X", "50", "-m", "37"],
    "M5_X50_m35_i6": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "6"],
    "M5_X50_m35_i7": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "7"],
    "M5_X50_m35_i5_p3": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "###-#@-##@##,###--#-#--#-###,##@-#-##--#@-##"],
    "M5_X50_m35_i5_pts": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                          "-p", "#@#-@#-#@-@#@##,##@--#-#--@-#@##"],
    "M5_X50_m33_i5_p3": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33", "-i", "5",
                         "-p", "###-#@-##@##,###--#-#--#-###,##@-#-##--#@-##"],
    "M5_X50_m35_i5_pA": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "#@#-@@-#@#@-@##,##@-@@#--@-#@-@##"],
    "M5_X50_m33_i5_pA": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33", "-i", "5",
                         "-p", "#@#-@@-#@#@-@##,##@-@@#--@-#@-@##"],
    "M5_X50_m35_i5_pB": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "#@@-@#@-@@#@@-#@#,@#@--@@-#@-@#@--@@#"],
    "M5_X50_m35_i5_pC": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "#-@@@#@@-@#@@@@#,#@@@@@@-@-@@@-@@##"],
    "M5_X50_m33_i5_pC": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33", "-i", "5",
                         "-p", "#-@@@#@@-@#@@@@#,#@@@@@@-@-@@@-@@##"],
    "M5_X50_m35_i5_pD": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "#@@##@#--@###,###@-#@##-##"],
    "M5_X50_m35_i5_pE": ["-g", "-R", "-M", "5", "-X", "50", "-m", "35", "-i", "5",
                         "-p", "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##"],
    "M5_X50_m33_i5_pE": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33", "-i", "5",
                         "-p", "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##"],
    "M5_X50_m33_i5_pF": ["-g", "-R", "-M", "5", "-X", "50", "-m", "33", "-i", "5",
                         "-p", "###-#@-##@##,###--#-#--#-###,#-#@-@###@-@###,#@-@@#-##--@-####"],
    "M5_X50_m36_i5_pD": ["-g", "-R", "-M", "5", "-X", "50", "-m", "36", "-i", "5",
                         "-p", "#@@##@#--@###,###@-#@##-##"],
    "M5_X50_m34_i5_pE": ["-g", "-R", "-M", "5", "-m", "34", "-i", "5", "-X", "50", "-p", "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##"],
    "M5_X50_m35_i4_pE": ["-g", "-R", "-M", "5", "-m", "35", "-i", "4", "-X", "50", "-p", "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##"],
    "M5_X40_m35_i5_pE": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "40", "-p", "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##"],
    "M5_X50_m35_i5_pG": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "###-#@-##@##,###--#-#--#-###,#-#@-@###@-@###"],
    "M5_X50_m35_i5_pH": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "###-#@-##@##,###--#-#--#-###,#@-@@#-##--@-####"],
    "M5_X50_m35_i5_s4x20": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##"],
    "M5_X50_m37_i8_s4x20": ["-g", "-R", "-M", "5", "-m", "37", "-i", "8", "-X", "50", "-p", "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##"],
    "M5_X50_m37_i8_s4x21": ["-g", "-R", "-M", "5", "-m", "37", "-i", "8", "-X", "50", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X50_m38_i8_s4x21": ["-g", "-R", "-M", "5", "-m", "38", "-i", "8", "-X", "50", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X50_m38_i8_s6x22": ["-g", "-R", "-M", "5", "-m", "38", "-i", "8", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####,#@@#-#@#@-#####"],
    "M5_X50_m40_i8_s6x22": ["-g", "-R", "-M", "5", "-m", "40", "-i", "8", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####,#@@#-#@#@-#####"],
    "M5_X50_m36_i6_s4x20": ["-g", "-R", "-M", "5", "-m", "36", "-i", "6", "-X", "50", "-p", "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##"],
    "M5_X50_m34_i5_s4x20": ["-g", "-R", "-M", "5", "-m", "34", "-i", "5", "-X", "50", "-p", "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##"],
    "M5_X40_m35_i5_s4x20": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "40", "-p", "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##"],
    "M5_X50_m35_i5_s4x21": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X40_m36_i6_s4x21": ["-g", "-R", "-M", "5", "-m", "36", "-i", "6", "-X", "40", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X50_m35_i5_s6x22": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####,#@@#-#@#@-#####"],
    "M5_X50_m36_i6_s4x21": ["-g", "-R", "-M", "5", "-m", "36", "-i", "6", "-X", "50", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X50_m36_i8_s4x21": ["-g", "-R", "-M", "5", "-m", "36", "-X", "50", "-p", "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##"],
    "M5_X50_m34_i5_s6x22": ["-g", "-R", "-M", "5", "-m", "34", "-i", "5", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####,#@@#-#@#@-#####"],
    "M5_X50_m35_i4_s6x22": ["-g", "-R", "-M", "5", "-m", "35", "-i", "4", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####,#@@#-#@#@-#####"],
    "M5_X50_m35_i5_s5x22": ["-g", "-R", "-M", "5", "-m", "35", "-i", "5", "-X", "50", "-p", "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,#@##-###@-####"],
}
# short names of the seed sets in the table
SEED_NAMES = {
    "###-#@-##@##,###--#-#--#-###,##@-#-##--#@-##": "(default pair + ##@-#-##--#@-##)",
    "#@#-@#-#@-@#@##,##@--#-#--@-#@##": "ts2",
    "#@#-@@-#@#@-@##,##@-@@#--@-#@-@##": "pA",
    "#@@-@#@-@@#@@-#@#,@#@--@@-#@-@#@--@@#": "pB",
    "#-@@@#@@-@#@@@@#,#@@@@@@-@-@@@-@@##": "pC",
    "#@@##@#--@###,###@-#@##-##": "pD",
    "###-#@-##@##,###--#-#--#-###,####@-@--@@@#--##": "pE",
    "###-#@-##@##,###--#-#--#-###,#-#@-@###@-@###": "pG",
    "###-#@-##@##,###--#-#--#-###,#@-@@#-##--@-####": "pH",
    "###-#@-##@##,###--#-#--#-###,#-#@-@###@-@###,#@-@@#-##--@-####": "pF",
    "#--#@#@@###@##,####-@-#@#-@@##,##@##-##@#-##,##@##--#-##@##": "s4x20",
    "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##": "s4x21",
    "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,"
    "#@##-###@-####,#@@#-#@#@-#####": "s6x22",
    "#@##-@#-##@@###,##@##-#-@#@-@###,##-#@#@###@#@-#,#--##-@@@#@-##-###,"
    "#@##-###@-####": "s5x22",
}
# the options of -x distant
CHOSEN = "M5_X50_m36_i8_s4x21"
# simulated distant pairs: name -> (seed, substitutions, indel events,
# share of transitions among the substitutions)
SIMULATED = {"p_s35_i5": (2135, "0.35", "0.05", None), "p_s40_i5": (2140, "0.40", "0.05", None),
             # all three changes alike: what transition-minded seeds and
             # scoring lose where transitions do not dominate
             "p_s40_i5_tv": (2141, "0.40", "0.05", "0.3333333")}
TRUE_SETS = ["a", "p_s30_i8"] + list(SIMULATED)
CONTROLS = ["a_rev", "a_shuf", "b_rev", "b_shuf"]
TIME_SETS = ["b"]
LAST_SETS = TRUE_SETS
BASE_SETS = ["p_s30_i8", "b"]
OUT = os.path.join(bench.WORK, "out", "distant")
RESULTS = os.path.join(bench.RESULTS, "distant")


def all_sets():
    s = bench.sets()
    for name in SIMULATED:
        d = bench.data(name)
        s[name] = (os.path.join(d, "query.fa"), os.path.join(d, "subject.fa"),
                   os.path.join(d, "truth.tsv"))
    return s


def prepare():
    bench.prepare()
    bench.trust.prepare(bench)
    for name, (seed, sub, indel, ts) in SIMULATED.items():
        d = bench.data(name)
        if not os.path.exists(os.path.join(d, "truth.tsv")):
            subprocess.run([sys.executable, os.path.join(bench.BENCH, "simulate.py"), d,
                            str(seed), sub, indel, "--regions", "300", "--min-len", "300",
                            "--max-len", "3000"] + (["--transitions", ts] if ts else []),
                           check=True)


def planted_coverage(hits, truth):
    """Letters of the planted query intervals covered at E <= 1e-3."""
    regions = score.read_truth(truth)
    per = {}
    for h in hits:
        if score.passes(h, score.EMAX):
            per.setdefault(h.qname, []).append((h.qs, h.qe))
    got = 0
    total = 0
    for qn, q0, q1, *_ in regions:
        total += q1 - q0
        cut = [(max(a, q0), min(b, q1)) for a, b in per.get(qn, []) if b > q0 and a < q1]
        got += score.union_length(cut)
    return got, total


def run(label, argv, setname, out):
    q, s, truth = all_sets()[setname]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    cpu = 0.0
    for step_argv, step_out in argv:
        wall, user, sys_, rss, rc = bench.timed(step_argv, step_out)
        if rc != 0:
            raise RuntimeError("failed (%d): %s" % (rc, " ".join(step_argv)))
        cpu += user + sys_
    rec = {"label": label, "set": setname, "argv": [a for a, _ in argv], "cpu": cpu,
           "wall": wall, "rss_kib": rss, "load": os.getloadavg()[0],
           "score": score.score("blasttab", out, q, s, truth)}
    if truth:
        hits = [h for h in score.READERS["blasttab"](out)]
        rec["score"]["planted_covered"], rec["score"]["planted_bases"] = \
            planted_coverage(hits, truth)
    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, "%s__%s.json" % (setname, label)), "w") as f:
        json.dump(rec, f, indent=1)
    sc = rec["score"]
    print("%-10s %-18s cpu %7.2f s  cov %6.2f %%  E<=1e-3 %4d%s" % (
        setname, label, cpu, 100.0 * sc["covered"] / sc["query_bases"],
        sc["alignments_emax"],
        "  regions %d/%d planted cov %.2f %%" % (
            sc["recovered"], sc["regions"],
            100.0 * sc["planted_covered"] / sc["planted_bases"]) if truth else ""),
        flush=True)


def kelp_job(binary, label, extra, setname, threads):
    q, s, _ = all_sets()[setname]
    out = os.path.join(OUT, setname, label + ".txt")
    argv = [binary, "-d", "2", "-P", str(threads)] + extra + [q] + ([s] if s else [])
    return (label, [(argv, out)], setname, out)


def last_job(setname):
    q, s, _ = all_sets()[setname]
    d = os.path.join(OUT, setname)
    os.makedirs(d, exist_ok=True)
    db = os.path.join(d, "lastdb_trained")
    par = os.path.join(d, "last_trained.par")
    out = os.path.join(d, "last_trained.txt")
    if not os.path.exists(par):
        subprocess.run(["lastdb", db, s], check=True)
        with open(par, "w") as f:
            subprocess.run(["last-train", db, q], stdout=f, check=True)
    # the training is not counted: the search alone
    return ("last_trained", [(["lastal", "-p", par, "-f", "BlastTab", db, q], out)],
            setname, out)


def cmd_run(a):
    prepare()
    cands = a.cands.split(",") if a.cands else list(CANDIDATES)
    sets = a.sets.split(",") if a.sets else TRUE_SETS + CONTROLS + TIME_SETS
    todo = []
    for st in sets:
        base = os.environ.get("KELP_BASE")
        for c in cands:
            if c == "base_default":
                # the base tree alone, for runs that alternate with candidates
                todo.append(kelp_job(base, c, [], st, a.threads))
            else:
                todo.append(kelp_job(bench.kelp_path(), c, CANDIDATES[c], st, a.threads))
        if a.peers and st in LAST_SETS:
            todo.append(last_job(st))
        if a.peers and base and st in BASE_SETS:
            todo.append(kelp_job(base, "base_default", [], st, a.threads))
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for f in [pool.submit(run, *j) for j in todo]:
            f.result()


def load():
    res = {}
    if os.path.isdir(RESULTS):
        for n in os.listdir(RESULTS):
            with open(os.path.join(RESULTS, n)) as f:
                r = json.load(f)
            res[(r["set"], r["label"])] = r
    return res


def cmd_table(a):
    res = load()
    labels = [c for c in CANDIDATES] + ["last_trained", "base_default"]
    head = ["candidate", "options", "(a) cov. %"]
    for st in TRUE_SETS[1:]:
        head += ["%s regions" % st, "%s planted cov. %%" % st]
    head += ["%s E<=1e-3" % c for c in CONTROLS]
    head += ["planted user+sys s", "(b) user+sys s"]
    lines = ["| " + " | ".join(head) + " |", "|---" * len(head) + "|"]
    for lab in labels:
        if not any(k[1] == lab for k in res):
            continue
        opts = " ".join(SEED_NAMES.get(o, o) for o in CANDIDATES.get(lab, [])) or (
            "(defaults)" if lab in CANDIDATES else "")
        if lab == "last_trained":
            opts = "lastal -p (last-train)"
        elif lab == "base_default":
            opts = "tree 82e3ef8, defaults"
        cells = ["**%s** (-x distant)" % lab if lab == CHOSEN else lab, opts]
        r = res.get(("a", lab))
        cells.append("%.2f" % (100.0 * r["score"]["covered"] / r["score"]["query_bases"])
                     if r else "-")
        for st in TRUE_SETS[1:]:
            r = res.get((st, lab))
            if r:
                sc = r["score"]
                cells += ["%d" % sc["recovered"],
                          "%.2f" % (100.0 * sc["planted_covered"] / sc["planted_bases"])]
            else:
                cells += ["-", "-"]
        for st in CONTROLS:
            r = res.get((st, lab))
            cells.append(str(r["score"]["alignments_emax"]) if r else "-")
        for st in ("p_s30_i8", "b"):
            r = res.get((st, lab))
            cells.append("%.2f" % r["cpu"] if r else "-")
        lines.append("| " + " | ".join(cells) + " |")
    print("\n".join(lines))


def add_arguments(ap):
    ap.add_argument("--cands", help="names of CANDIDATES (default: all); base_default "
                    "runs the KELP_BASE binary with its defaults")
    ap.add_argument("--sets")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--peers", action="store_true",
                    help="also LAST with last-train's scoring and the base tree")
    ap.add_argument("--table", action="store_true")


def cmd(a):
    if a.table:
        cmd_table(a)
    else:
        cmd_run(a)
    return 0


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    add_arguments(ap)
    sys.exit(cmd(ap.parse_args()))
