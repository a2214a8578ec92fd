#!/usr/bin/env python3
"""Seeded random whole-program runs for a sanitizer build of kelp.

Each case makes a small query and subject from one random sequence (mutated
copies, reversed pieces, runs of N, soft-masked stretches, many tiny chunks)
and runs kelp with a few random options. A case fails when kelp ends with a
status other than 0 or 1, prints a sanitizer report, or runs for more than
two minutes; its two files are then kept in the current directory.

Usage: search_stress.py KELP COUNT [FIRST_SEED]"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

LETTERS = "ACGT" * 8 + "acgt" * 2 + "NRYKMSWBDHVUn"
OPTIONS = [["-d", str(d)] for d in range(6)] + [
    ["-r", "0"], ["-r", "1"], ["-c", "1"], ["-w", "0"], ["-l"], ["-p", "##-#"],
    ["-p", "#@#-##,###"], ["-X", "0"], ["-X", "100"], ["-G", "0,0"], ["-e", "0"],
    ["-E", "1e10"], ["-T", "0"], ["-O", "1"], ["-s", "45"], ["-s", "88"], ["-s", "3"],
    ["-W", "0,1"], ["-i", "100"], ["-m", "0"], ["-C", "1"], ["-S", "1"], ["-t", "1e100"],
    ["-d", "6"], ["-d", "7"], ["-d", "8"], ["-u"], ["-u", "-d", "5"], ["-g"], ["-d", "9"], ["-B", "query"],
    ["-B", "both", "-d", "6"], ["-d", "11"], ["-d", "11", "--soft-clip", "--cs=long"],
    ["-d", "6", "--eqx", "--cs", "--mapq"]]


def mutate(r, s, rate):
    out = []
    for c in s:
        x = r.random()
        if x < rate / 4:
            continue
        if x < rate / 2:
            out.append(r.choice(LETTERS))
        out.append(r.choice(LETTERS) if r.random() < rate else c)
    return out


def fasta(r, chunks):
    lines = []
    for i, s in enumerate(chunks):
        lines.append(">c%d" % i)
        width = r.choice([10, 60, 1000])
        lines += ["".join(s[j:j + width]) for j in range(0, len(s), width)]
    return "\n".join(lines) + "\n"


def make_case(r):
    base = [r.choice("ACGT") for _ in range(r.randint(12, 3000))]
    query = []
    if r.random() < 0.2:
        query = [[r.choice("ACGT") for _ in range(r.randint(12, 40))] for _ in range(r.randint(5, 40))]
    if r.random() < 0.2:
        half = len(base) // 2
        base = base[:half] + ["N"] * r.randint(1, 5000) + base[half:]
    if r.random() < 0.1:
        base = [c.lower() if r.random() < 0.7 else c for c in base]
    for _ in range(r.randint(0 if query else 1, 4)):
        a = r.randint(0, len(base) - 1)
        piece = mutate(r, base[a:a + r.randint(12, 2000)], r.choice([0, 0.05, 0.2, 0.5]))
        if r.random() < 0.3:
            piece.reverse()
        query.append(piece + [r.choice("ACGT") for _ in range(max(0, 16 - len(piece)))])
    subject = [mutate(r, base, r.choice([0, 0.1, 0.3])) for _ in range(r.randint(1, 3))]
    opts = []
    for _ in range(r.randint(0, 4)):
        opts += r.choice(OPTIONS)
    return fasta(r, query), fasta(r, subject), opts, r.random() < 0.4


def main():
    kelp = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2])
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    keep = os.getcwd()
    work = tempfile.mkdtemp(prefix="kelp-stress-")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0",
               UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    bad = 0
    try:
        for seed in range(first, first + count):
            q, s, opts, self_run = make_case(random.Random(seed))
            with open(os.path.join(work, "q.fa"), "w") as f:
                f.write(q)
            with open(os.path.join(work, "s.fa"), "w") as f:
                f.write(s)
            args = [kelp] + opts + (["q.fa"] if self_run else ["q.fa", "s.fa"])
            try:
                p = subprocess.run(args, cwd=work, capture_output=True, env=env, timeout=120)
                err, rc = p.stderr.decode("latin-1"), p.returncode
            except subprocess.TimeoutExpired:
                err, rc = "no end within 120 s", None
            if rc not in (0, 1) or "runtime error" in err or "Sanitizer" in err:
                bad += 1
                print("FAIL seed %d: %s, status %s" % (seed, " ".join(args[1:]), rc))
                print(err[-3000:])
                for name in ("q.fa", "s.fa"):
                    shutil.copy(os.path.join(work, name), os.path.join(keep, "stress-%d-%s" % (seed, name)))
    finally:
        shutil.rmtree(work)
    print("%d passed, %d failed" % (count - bad, bad))
    sys.exit(1 if bad else 0)


main()
