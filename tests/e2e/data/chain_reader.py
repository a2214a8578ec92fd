#!/usr/bin/env python3
"""An independent reader of the UCSC chain format, for the form 10 tests and
the lifting benchmark: chains read by the format's rules alone, checked
against the columns of form 7 (MAF) and lifted as liftOver lifts.

  chain_reader.py runs CHAIN MAF [--net]
        every chain is well formed (spans add up, within the sizes, ids
        unique), every block is a gap-free run of one alignment of MAF; with
        --net, no subject letter lies in two blocks
  chain_reader.py inside CHAIN CONV
        every chain of CONV (maf-convert chain of form 7) lies inside one
        chain of CHAIN: its blocks inside that chain's blocks
  chain_reader.py members CHAIN MAF MATCH
        each alignment of MAF lies in one chain, and each chain is made of
        alignments exactly: its blocks their gap-free runs, each starting
        after the previous ends on both sequences, its score the sum of
        their scores less 4 MATCH + MATCH (dq + dt) / 100 for each gap
  chain_reader.py expect CHAIN SPEC...
        the chains, as "tName:tStrand qName:qStrand count" words (count *
        for any number but 0); chains of other pairs and strands are faults
  chain_reader.py lift NET MAF BED [--truth TRUTH] [--report]
        lifts each interval of BED (name start end, on the subject) through
        NET; each interval lifted must land on the letters the alignments
        of MAF pair with its letters (and, with TRUTH, with the planted
        pairs); with --report, prints the shares instead of failing when
        some do not lift
"""
import bisect
import sys

from forms_text_plant import Problems


def read_chains(path, bad):
    """Chains as dicts: the header fields and blocks (t, q, size), q counted
    on the query's strand, as the format gives it."""
    chains = []
    cur = None
    for n, line in enumerate(open(path), 1):
        words = line.split()
        if not words:
            continue
        if words[0] == "chain":
            if len(words) != 13:
                bad("line %d" % n, "chain header of %d words" % len(words))
                cur = None
                continue
            cur = {"line": n, "score": float(words[1]), "tName": words[2],
                   "tSize": int(words[3]), "tStrand": words[4], "tStart": int(words[5]),
                   "tEnd": int(words[6]), "qName": words[7], "qSize": int(words[8]),
                   "qStrand": words[9], "qStart": int(words[10]), "qEnd": int(words[11]),
                   "id": words[12], "blocks": [], "closed": False, "gaps": []}
            cur["t"], cur["q"] = cur["tStart"], cur["qStart"]
            chains.append(cur)
            continue
        if cur is None or cur["closed"]:
            bad("line %d" % n, "block line outside a chain: %r" % line)
            continue
        if len(words) not in (1, 3):
            bad("line %d" % n, "block line of %d numbers" % len(words))
            continue
        size = int(words[0])
        cur["blocks"].append((cur["t"], cur["q"], size))
        cur["t"] += size
        cur["q"] += size
        if len(words) == 1:
            cur["closed"] = True
        else:
            dt, dq = int(words[1]), int(words[2])
            cur["gaps"].append((dt, dq))
            cur["t"] += dt
            cur["q"] += dq
    return chains


def check_format(chains, bad):
    ids = set()
    for c in chains:
        where = "chain at line %d" % c["line"]
        if not c["closed"]:
            bad(where, "not closed by a line of one number")
        if c["id"] in ids:
            bad(where, "id %s given twice" % c["id"])
        ids.add(c["id"])
        if c["tStrand"] != "+" or c["qStrand"] not in "+-":
            bad(where, "strands %s %s" % (c["tStrand"], c["qStrand"]))
        if c["t"] != c["tEnd"] or c["q"] != c["qEnd"]:
            bad(where, "blocks and gaps reach %d, %d, not tEnd %d, qEnd %d"
                % (c["t"], c["q"], c["tEnd"], c["qEnd"]))
        if not (0 <= c["tStart"] < c["tEnd"] <= c["tSize"]
                and 0 <= c["qStart"] < c["qEnd"] <= c["qSize"]):
            bad(where, "ranges outside the sequences")
        if any(s <= 0 for _, _, s in c["blocks"]) or any(a < 0 or b < 0 for a, b in c["gaps"]):
            bad(where, "a block or gap of negative or zero size")
        if c["score"] <= 0:
            bad(where, "score %g" % c["score"])


def read_maf(path):
    """The alignments of form 7: (tName, tSize, qName, qSize, strand, runs,
    score, (t start, t end, q start, q end)), runs the gap-free runs (t, q,
    length), q on the query row's strand."""
    out = []
    rows = []
    score = None
    for line in open(path):
        if line.startswith("a "):
            rows = []
            score = int(line.split("score=")[1].split()[0])
        elif line.startswith("s "):
            _, name, start, size, strand, src, text = line.split()
            rows.append((name, int(start), strand, int(src), text))
            if len(rows) == 2:
                (tn, ts, tst, tsz, tt), (qn, qs, qst, qsz, qt) = rows
                assert tst == "+"
                runs = []
                t, q, run = ts, qs, None
                for a, b in zip(tt, qt):
                    if a != "-" and b != "-":
                        if run and run[0] + run[2] == t and run[1] + run[2] == q:
                            run[2] += 1
                        else:
                            run = [t, q, 1]
                            runs.append(run)
                    else:
                        run = None
                    t += a != "-"
                    q += b != "-"
                out.append((tn, tsz, qn, qsz, qst, [tuple(r) for r in runs], score,
                            (ts, t, qs, q)))
    return out


class Runs:
    """Gap-free runs of the alignments by diagonal: whether a block lies
    inside one run, and which query letter a subject letter is paired with."""

    def __init__(self, alignments):
        by = {}
        for tn, _, qn, _, strand, runs, _, _ in alignments:
            for t, q, n in runs:
                by.setdefault((tn, qn, strand, t - q), []).append((t, t + n))
        self.by = {}
        for key, spans in by.items():
            spans.sort()
            starts = [a for a, _ in spans]
            ends, top = [], None
            for _, b in spans:
                top = b if top is None or b > top else top
                ends.append(top)
            self.by[key] = (starts, ends)

    def holds(self, tn, qn, strand, t, q, size):
        """Some run holds the pairs (t + k, q + k) for k < size."""
        entry = self.by.get((tn, qn, strand, t - q))
        if not entry:
            return False
        starts, ends = entry
        i = bisect.bisect_right(starts, t) - 1
        return i >= 0 and ends[i] >= t + size


def check_runs(chains, runs, bad, net):
    for c in chains:
        for t, q, size in c["blocks"]:
            if not runs.holds(c["tName"], c["qName"], c["qStrand"], t, q, size):
                bad("chain %s" % c["id"], "block %d %d %d is no gap-free run of one alignment"
                    % (t, q, size))
    if net:
        by_t = {}
        for c in chains:
            for t, _, size in c["blocks"]:
                by_t.setdefault(c["tName"], []).append((t, t + size, c["id"]))
        for tn, spans in by_t.items():
            spans.sort()
            for (a0, a1, ida), (b0, b1, idb) in zip(spans, spans[1:]):
                if b0 < a1:
                    bad("net", "%s letters %d-%d in blocks of chains %s and %s"
                        % (tn, b0, min(a1, b1), ida, idb))


def holds_blocks(c, blocks):
    """Every block of `blocks` lies inside a block of chain c."""
    if "starts" not in c:
        c["starts"] = [b[0] for b in c["blocks"]]
    for t, q, size in blocks:
        i = bisect.bisect_right(c["starts"], t) - 1
        if i < 0:
            return False
        bt, bq, bs = c["blocks"][i]
        if not (t - bt == q - bq and t + size <= bt + bs):
            return False
    return True


class Container:
    """The chain holding given blocks: first by a block of the same start,
    else by a search of the chains of the pair and strand."""

    def __init__(self, chains):
        self.by_key, self.by_block = {}, {}
        for c in chains:
            key = (c["tName"], c["qName"], c["qStrand"])
            self.by_key.setdefault(key, []).append(c)
            for t, q, _ in c["blocks"]:
                self.by_block.setdefault(key + (t, q), c)

    def find(self, key, blocks):
        if not blocks:
            return None
        c = self.by_block.get(key + blocks[0][:2])
        if c is not None and holds_blocks(c, blocks):
            return c
        t0, t1 = blocks[0][0], blocks[-1][0] + blocks[-1][2]
        for c in self.by_key.get(key, []):
            if c["tStart"] <= t0 and t1 <= c["tEnd"] and holds_blocks(c, blocks):
                return c
        return None


def inside(chains, conv, bad):
    """Each chain of conv lies inside one of chains."""
    where = Container(chains)
    for v in conv:
        if where.find((v["tName"], v["qName"], v["qStrand"]), v["blocks"]) is None:
            bad("converted chain at line %d" % v["line"],
                "%s %d-%d lies inside none of the chains" % (v["tName"], v["tStart"], v["tEnd"]))


def members(chains, alignments, match, bad):
    """An alignment belongs to the chain holding its runs as consecutive
    blocks, none of them claimed by another alignment (an alignment nested
    in another, or a copy of it, lies inside other chains' blocks too)."""
    starts = {}
    for c in chains:
        key = (c["tName"], c["qName"], c["qStrand"])
        c["claimed"] = [False] * len(c["blocks"])
        for i, (t, q, _) in enumerate(c["blocks"]):
            starts.setdefault(key + (t, q), []).append((c, i))
    held = {}
    for a in alignments:
        tn, _, qn, _, strand, runs, score, box = a
        home = None
        for c, i in starts.get((tn, qn, strand) + runs[0][:2], []) if runs else []:
            if c["blocks"][i:i + len(runs)] == runs and not any(c["claimed"][i:i + len(runs)]):
                home = c
                c["claimed"][i:i + len(runs)] = [True] * len(runs)
                break
        if home is None:
            bad("alignment %s %d-%d" % (tn, box[0], box[1]), "is no run of blocks of a chain")
            continue
        held.setdefault(home["id"], []).append(a)
    for c in chains:
        alns = sorted(held.get(c["id"], []), key=lambda a: a[7])
        where_c = "chain %s" % c["id"]
        if not alns:
            bad(where_c, "holds no alignment")
            continue
        runs = [r for a in alns for r in a[5]]
        if runs != c["blocks"]:
            bad(where_c, "blocks are not the runs of its %d alignments" % len(alns))
        total = 100 * sum(a[6] for a in alns)
        for x, y in zip(alns, alns[1:]):
            (_, xt1, _, xq1), (yt0, _, yq0, _) = (x[7][0], x[7][1], x[7][2], x[7][3]), y[7]
            dt, dq = yt0 - xt1, yq0 - xq1
            if dt < 0 or dq < 0:
                bad(where_c, "alignments at %d and %d overlap" % (x[7][0], yt0))
            total -= 400 * match + match * (dq + dt)
        if total // 100 != c["score"]:
            bad(where_c, "score %g, its alignments give %d" % (c["score"], total // 100))


def lift_interval(net_by_t, tn, start, end):
    """liftOver's rule: the interval goes through the one chain holding the
    most of its letters in blocks; it lifts when that chain holds at least
    95 % of them. Returns (chain, mapped letters, [(t, q)] of the first and
    last mapped letters) or None."""
    best = None
    for c in net_by_t.get(tn, []):
        if c["tEnd"] <= start or c["tStart"] >= end:
            continue
        mapped, first, last = 0, None, None
        if "starts" not in c:
            c["starts"] = [b[0] for b in c["blocks"]]
        i = max(bisect.bisect_right(c["starts"], start) - 1, 0)
        for t, q, size in c["blocks"][i:]:
            if t >= end:
                break
            lo, hi = max(t, start), min(t + size, end)
            if lo >= hi:
                continue
            mapped += hi - lo
            if first is None:
                first = (lo, q + lo - t)
            last = (hi - 1, q + hi - 1 - t)
        if mapped and (best is None or mapped > best[1]):
            best = (c, mapped, [first, last])
    if best is None or best[1] < 0.95 * (end - start):
        return None
    return best


def forward_range(c, q_first, q_last):
    """The lifted query range on the forward strand, 0-based half-open."""
    if c["qStrand"] == "+":
        return q_first, q_last + 1
    return c["qSize"] - 1 - q_last, c["qSize"] - q_first


def main(argv):
    bad = Problems()
    what = argv[1]
    if what == "runs":
        chains = read_chains(argv[2], bad)
        check_format(chains, bad)
        check_runs(chains, Runs(read_maf(argv[3])), bad, "--net" in argv[4:])
        return bad.done("chains", len(chains))
    if what == "inside":
        chains = read_chains(argv[2], bad)
        conv = read_chains(argv[3], bad)
        inside(chains, conv, bad)
        return bad.done("converted chains", len(conv))
    if what == "members":
        chains = read_chains(argv[2], bad)
        check_format(chains, bad)
        alignments = read_maf(argv[3])
        members(chains, alignments, int(argv[4]), bad)
        return bad.done("chains", len(chains))
    if what == "expect":
        chains = read_chains(argv[2], bad)
        check_format(chains, bad)
        counts = {}
        for c in chains:
            key = "%s:%s %s:%s" % (c["tName"], c["tStrand"], c["qName"], c["qStrand"])
            counts[key] = counts.get(key, 0) + 1
        wanted = set()
        for spec in argv[3:]:
            words = spec.split()
            key = " ".join(words[:2])
            wanted.add(key)
            n = counts.get(key, 0)
            if (n == 0) if words[2] == "*" else n != int(words[2]):
                bad(key, "%d chains, expected %s" % (n, words[2]))
        for key in sorted(set(counts) - wanted):
            bad(key, "%d chains, expected none" % counts[key])
        return bad.done("chains", len(chains))
    if what == "lift":
        net = read_chains(argv[2], bad)
        check_format(net, bad)
        runs = Runs(read_maf(argv[3]))
        truth = None
        rest = argv[5:]
        if "--truth" in rest:
            truth = {}
            for line in open(rest[rest.index("--truth") + 1]):
                tn, t, qn, strand, q, n = line.split()
                truth.setdefault(tn, []).append((int(t), qn, strand, int(q), int(n)))
        report = "--report" in rest
        net_by_t = {}
        for c in net:
            net_by_t.setdefault(c["tName"], []).append(c)
        intervals = [l.split() for l in open(argv[4]) if l.strip()]
        lifted = right = planted = 0
        for tn, a, b in intervals:
            a, b = int(a), int(b)
            got = lift_interval(net_by_t, tn, a, b)
            if got is None:
                if not report:
                    bad("%s:%d-%d" % (tn, a, b), "does not lift")
                continue
            lifted += 1
            c, mapped, ends = got
            ok = all(runs.holds(tn, c["qName"], c["qStrand"], t, q, 1) for t, q in ends)
            right += ok
            if not ok:
                bad("%s:%d-%d" % (tn, a, b), "lands on %s %s %d-%d, which no alignment pairs with it"
                    % (c["qName"], c["qStrand"], ends[0][1], ends[1][1]))
            if truth is not None:
                fine = False
                for t0, qn, strand, q0, n in truth.get(tn, []):
                    if qn == c["qName"] and strand == c["qStrand"] and all(
                            t0 <= t < t0 + n and q - q0 == t - t0 for t, q in ends):
                        fine = True
                planted += fine
                if not fine:
                    bad("%s:%d-%d" % (tn, a, b), "lands off the planted copy: %s %s %r"
                        % (c["qName"], c["qStrand"], ends))
        if report:
            n = len(intervals)
            print("intervals %d lifted %d (%.2f %%) right %d (%.2f %% of lifted)"
                  % (n, lifted, 100.0 * lifted / n if n else 0, right,
                     100.0 * right / lifted if lifted else 0))
            return 1 if bad.n else 0
        return bad.done("intervals", len(intervals))
    print("unknown command %r" % what)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
