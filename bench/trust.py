"""bench.py trust: alignments a user can trust on real genomes.

Controls without homology (the query against the other genome written
backwards, and against a dinucleotide-shuffled copy) beside the true pairs,
for kelp's defaults, -g, -g -R and each preset, LAST and blastn; the distant
pairs (the mitochondria, the planted pair at 30 % substitutions and 8 %
indels) for -x distant beside the defaults and LAST with last-train's
scoring; and the tandem-repeat mask beside tantan's on HS11286 and the human
mitochondrion.

Called from bench.py with the bench module itself (`b`), whose measure(),
sets() and tables it uses.
"""
import concurrent.futures
import os
import subprocess
import time

# kelp variants, peers and sets of the control table
KELP_VARIANTS = [[], ["-g"], ["-g", "-R"], ["-x", "genome"], ["-x", "distant"]]
PEERS = ["last", "blastn"]
TRUE_SETS = ["b", "a"]
CONTROLS = ["b_rev", "b_shuf", "a_rev", "a_shuf"]
# distant homology: -x distant beside the defaults and trained LAST
DISTANT_SETS = ["a", "p_s30_i8"]
# the planted pair: 300 regions of 300 to 3000 bp, fixed seed
PLANTED = ("p_s30_i8", 2130, ["0.30", "0.08", "--regions", "300", "--min-len", "300",
                              "--max-len", "3000"])
DISTANT_KELP = [[], ["-x", "distant"]]
MASK_FILES = [("HS11286", "Klebs_HS11286.fna"), ("humanMito", "humanMito.fa")]


def extra_sets(data):
    """Sets of this mode, for bench.sets()."""
    d = data(PLANTED[0])
    return {PLANTED[0]: (os.path.join(d, "query.fa"), os.path.join(d, "subject.fa"),
                         os.path.join(d, "truth.tsv"))}


def prepare(b):
    d = b.data(PLANTED[0])
    if not os.path.exists(os.path.join(d, "truth.tsv")):
        subprocess.run([b.sys.executable, os.path.join(b.BENCH, "simulate.py"), d,
                        str(PLANTED[1])] + PLANTED[2], check=True)


def tag(extra):
    return "trust_" + ("_".join(x.strip("-") for x in extra) or "default")


def mask_bench(b):
    """build/tandem_bench, brought up to date; None without a build dir."""
    build = os.path.join(b.ROOT, "build")
    path = os.path.join(build, "tandem_bench")
    if os.path.isdir(build):
        subprocess.run(["cmake", "--build", build, "--target", "tandem_bench"],
                       check=False, capture_output=True)
    return path if os.path.exists(path) else None


def lower_mask(path):
    mask = []
    with open(path) as f:
        for line in f:
            if not line.startswith(">"):
                mask.extend(c.islower() for c in line.strip())
    return mask


def cpu_run(argv, out_path):
    with open(out_path, "w") as out:
        t0 = os.times()
        subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, check=True)
        t1 = os.times()
    return t1.children_user - t0.children_user + t1.children_system - t0.children_system


def mask_agreement(b):
    """kelp's mask (tandem_bench) against tantan's, with tantan's default
    scoring and with kelp's (match 5, transition -3, transversion -4)."""
    tool = mask_bench(b)
    if not tool or subprocess.run(["which", "tantan"], capture_output=True).returncode:
        print("tandem_bench or tantan missing: mask agreement skipped", flush=True)
        return {}
    odir = os.path.join(b.OUT, "trust_mask")
    os.makedirs(odir, exist_ok=True)
    matrix = os.path.join(odir, "kelp.mat")
    with open(matrix, "w") as f:
        f.write("   A  C  G  T\nA  5 -4 -3 -4\nC -4  5 -4 -3\n"
                "G -3 -4  5 -4\nT -4 -3 -4  5\n")
    res = {}
    for name, fname in MASK_FILES:
        src = b.data(fname)
        runs = {"kelp": [tool, src], "tantan": ["tantan", src],
                "tantan_kelp_scores": ["tantan", "-m", matrix, src]}
        masks, cpu = {}, {}
        for k, argv in runs.items():
            out = os.path.join(odir, "%s.%s.fa" % (name, k))
            cpu[k] = cpu_run(argv, out)
            masks[k] = lower_mask(out)
        row = {"letters": len(masks["kelp"]), "cpu": cpu}
        for k in ("tantan", "tantan_kelp_scores"):
            a, t = masks["kelp"], masks[k]
            both = sum(1 for x, y in zip(a, t) if x and y)
            either = sum(1 for x, y in zip(a, t) if x or y)
            same = sum(1 for x, y in zip(a, t) if x == y)
            row[k] = {"kelp": sum(a), "peer": sum(t), "both": both,
                      "jaccard": both / either if either else 1.0,
                      "agree": same / len(a) if a else 1.0}
        res[name] = row
    return res


def jobs(b):
    out = []
    for st in TRUE_SETS + CONTROLS:
        for extra in KELP_VARIANTS:
            out.append(("kelp", st, extra, tag(extra)))
        for tool in PEERS:
            out.append((tool, st, (), "trust"))
    for st in DISTANT_SETS:
        for extra in DISTANT_KELP:
            if st not in TRUE_SETS:
                out.append(("kelp", st, extra, tag(extra)))
        out.append(("last_trained", st, (), "trust"))
    return out


def cmd_trust(a, b):
    if not b.kelp_ready():
        print("kelp finds no alignment yet: skipped", flush=True)
        return
    prepare(b)
    todo = jobs(b)
    if a.sets:
        keep = set(a.sets.split(","))
        todo = [j for j in todo if j[1] in keep]
    if a.tools:
        keep = set(a.tools.split(","))
        todo = [j for j in todo if j[0] in keep]
    # "tantan" in --tools: the mask agreement alone
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(b.measure, tool, st, a.reps, extra, tg)
                   for tool, st, extra, tg in todo]
        for f in futures:
            f.result()
    if not a.sets and (not a.tools or "tantan" in a.tools.split(",")):
        res = mask_agreement(b)
        if res:
            import json
            os.makedirs(b.RESULTS, exist_ok=True)
            with open(os.path.join(b.RESULTS, "trust_mask.json"), "w") as f:
                json.dump({"tool": "tantan", "date": time.strftime("%Y-%m-%dT%H:%M:%S"),
                           "load_before": os.getloadavg()[0], "masks": res}, f,
                          indent=1)


def rows(b):
    r = [("kelp " + (" ".join(v) or "(defaults)"), "kelp__" + tag(v)) for v in KELP_VARIANTS]
    r += [(b.TOOL_TITLES[t], t + "__trust") for t in PEERS]
    return r


def control_table(b, res):
    found = [k for k in res if "__trust" in k or "kelp__trust_" in k]
    if not found:
        return []
    head = ("| tool | (b) covered % | (a) covered % | " +
            " | ".join("%s aln. E <= 1e-3" % c for c in CONTROLS) +
            " | (b) user+sys s | (b) wall s |")
    lines = [head, "|---" * (5 + len(CONTROLS)) + "|"]
    for title, key in rows(b):
        cells = []
        for st in TRUE_SETS:
            r = res.get("%s__%s" % (st, key))
            cells.append("%.2f" % (100.0 * r["score"]["covered"] / r["score"]["query_bases"])
                         if r else "-")
        for st in CONTROLS:
            r = res.get("%s__%s" % (st, key))
            cells.append(str(r["score"]["alignments_emax"]) if r else "-")
        r = res.get("b__" + key)
        if r:
            med, _, cpu, _ = b.search_and_index(r)
            cells += ["%.2f" % cpu, "%.2f" % med]
        else:
            cells += ["-", "-"]
        lines.append("| %s | %s |" % (title, " | ".join(cells)))
    return lines


def distant_table(b, res):
    keys = [("kelp (defaults)", "kelp__" + tag([])),
            ("kelp -x distant", "kelp__" + tag(["-x", "distant"])),
            ("LAST, last-train scoring", "last_trained__trust")]
    if not any("%s__%s" % (st, k) in res for st in DISTANT_SETS for _, k in keys):
        return []
    lines = ["| tool | (a) covered % at E <= 1e-3 | (a) wall s | "
             "planted 30 %/8 %: regions recovered | planted wall s | planted user+sys s |",
             "|---|---|---|---|---|---|"]
    for title, key in keys:
        cells = []
        r = res.get("a__" + key)
        cells += (["%.2f" % (100.0 * r["score"]["covered"] / r["score"]["query_bases"]),
                   "%.2f" % b.search_and_index(r)[0]] if r else ["-", "-"])
        r = res.get(PLANTED[0] + "__" + key)
        if r:
            med, _, cpu, _ = b.search_and_index(r)
            sc = r["score"]
            cells += ["%d / %d" % (sc["recovered"], sc["regions"]), "%.2f" % med, "%.2f" % cpu]
        else:
            cells += ["-", "-", "-"]
        lines.append("| %s | %s |" % (title, " | ".join(cells)))
    return lines


def mask_table(b, res):
    rec = res.get("trust_mask")
    if not rec:
        return []
    lines = ["| sequence | letters | kelp -R masked | kelp s | peer | peer masked | "
             "both | Jaccard | letters agreeing % | peer s |",
             "|---" * 10 + "|"]
    for name, _ in MASK_FILES:
        row = rec["masks"].get(name)
        if not row:
            continue
        for k, title in (("tantan", "tantan (defaults)"),
                         ("tantan_kelp_scores", "tantan -m (kelp's scores)")):
            c = row[k]
            lines.append("| %s | %d | %d | %.2f | %s | %d | %d | %.3f | %.2f | %.2f |" % (
                name, row["letters"], c["kelp"], row["cpu"]["kelp"], title, c["peer"],
                c["both"], c["jaccard"], 100.0 * c["agree"], row["cpu"][k]))
    return lines
