"""Helpers of the kelp workflow: genome lists, kelp's options, the shard
plan of a large query, the memory a run needs, the gather of shards and the
summary table of many pairs. Standard library only."""
import gzip
import hashlib
import json
import lzma
import os
import re
import shlex
import shutil
import subprocess

FASTA_SUFFIXES = (".fa", ".fna", ".fasta", ".fas", ".mfa", ".mfas", ".ffn", ".seq", ".fq", ".fastq")
COMPRESSED_SUFFIXES = (".gz", ".xz")
# Output file suffix of each form (-d).
FORM_SUFFIX = {0: "pos.txt", 1: "aln.txt", 2: "blast.tsv", 3: "light.tsv", 4: "bed", 5: "psl",
               6: "paf", 7: "maf", 8: "svg", 9: "bed12.bed", 10: "chain", 11: "sam",
               12: "report.txt"}
# Header lines a form writes once at the top, even without any alignment.
FORM_HEADER_LINES = {0: 0, 1: 0, 2: 1, 3: 1, 4: 1, 5: 0, 6: 0, 7: 1, 9: 0}
# Sort codes whose results keep the first file's chunks in file order, one
# block each: those of tens digit 1, 3 and 7. The others merge alignments of
# different query chunks by key (0, 2, 5) or reorder the chunk blocks at the
# end of the run (4, 6, 8).
SHARDABLE_SORT_TENS = (1, 3, 7)
LETTERS = frozenset(b"ACGTRYNUKWSMVHDBacgtrynukwsmvhdb")
_NOT_LETTERS = bytes(c for c in range(256) if c not in LETTERS)
_BLANKS = b" \t"


class ConfigError(Exception):
    pass


# --- genomes --------------------------------------------------------------

def genome_name(path):
    base = os.path.basename(path)
    for suffix in COMPRESSED_SUFFIXES:
        if base.endswith(suffix):
            base = base[: -len(suffix)]
    for suffix in FASTA_SUFFIXES:
        if base.endswith(suffix):
            return base[: -len(suffix)]
    return base


def is_fasta_name(name):
    for suffix in COMPRESSED_SUFFIXES:
        if name.endswith(suffix):
            name = name[: -len(suffix)]
    return name.endswith(FASTA_SUFFIXES)


def expand_genomes(entries, what):
    """Files as given, folders as their FASTA files in name order; a missing
    file stays in the list, so that Snakemake names it as a missing input."""
    if isinstance(entries, str):
        entries = [entries]
    files = []
    for entry in entries or []:
        entry = str(entry)
        if os.path.isdir(entry):
            found = sorted(os.path.join(entry, f) for f in os.listdir(entry) if is_fasta_name(f))
            if not found:
                raise ConfigError("%s: the folder %s holds no FASTA file (%s)"
                                  % (what, entry, ", ".join(FASTA_SUFFIXES)))
            files.extend(found)
        else:
            files.append(entry)
    return files


def genome_table(queries, subjects):
    """Name -> path for every genome, and the list of (query, subject) name
    pairs: each query against each subject, or, without subjects, every two
    queries once (the first listed as the query)."""
    q = expand_genomes(queries, "genomes.queries")
    s = expand_genomes(subjects, "genomes.subjects")
    if not q:
        raise ConfigError("genomes.queries is empty: give genome files or folders")
    table = {}
    for path in q + s:
        name = genome_name(path)
        if name in table and os.path.abspath(table[name]) != os.path.abspath(path):
            raise ConfigError("two genomes are both named %r: %s and %s" % (name, table[name], path))
        table[name] = path
    qn = [genome_name(p) for p in q]
    if s:
        sn = [genome_name(p) for p in s]
        pairs = [(a, b) for a in qn for b in sn if a != b]
    else:
        if len(qn) < 2:
            raise ConfigError("genomes.queries holds one genome and genomes.subjects is empty: "
                              "nothing to compare")
        pairs = [(qn[i], qn[j]) for i in range(len(qn)) for j in range(i + 1, len(qn))]
    if not pairs:
        raise ConfigError("no pair of different genomes to compare")
    return table, pairs


# --- kelp's options ---------------------------------------------------------

def split_options(text):
    return shlex.split(text) if isinstance(text, str) else [str(w) for w in (text or [])]


def option_value(words, names, default):
    """The value of the last of `names` in `words` (kelp reads left to right)."""
    value = default
    for i, w in enumerate(words):
        if w in names and i + 1 < len(words):
            value = words[i + 1]
    return value


def leading_int(text, default):
    m = re.match(r"\s*([+-]?\d+)", str(text))
    return int(m.group(1)) if m else default


def check_options(words):
    """Options that the workflow sets itself, or that hide what it reads."""
    own = {"-d": "form", "--display": "form", "-o": "", "--output": "", "-S": "", "--nbs": "",
           "-P": "threads", "--threads": "threads"}
    for w in words:
        if w in own:
            hint = " (set %s in the config instead)" % own[w] if own[w] else ""
            raise ConfigError("options: %s is set by the workflow%s" % (w, hint))
        if w in ("-q", "--quiet"):
            raise ConfigError("options: %s hides the run summary the workflow reads" % w)
        if w in ("-h", "--help", "-v", "--version"):
            raise ConfigError("options: %s ends kelp before any search" % w)


def sort_code(words):
    return leading_int(option_value(words, ("-s", "--sort"), "70"), 70)


def check_shardable(words, form):
    code = sort_code(words)
    if code // 10 not in SHARDABLE_SORT_TENS:
        raise ConfigError(
            "large_pair: sort code -s %d does not keep the first file's chunks in order, so "
            "shards cannot be put one after the other; use one of 10-18, 30-38 or 70-78 "
            "(70, the default, among them)" % code)
    if option_value(words, ("-B", "--best"), "") == "both":
        raise ConfigError(
            "large_pair: -B both keeps one placement per subject region among the chunks of "
            "one run, so shards cannot reproduce the run over all of them; use -B query, or "
            "compare the pair in one run (genomes.queries and genomes.subjects)")
    if option_value(words, ("-B", "--best"), "") == "one":
        raise ConfigError(
            "large_pair: -B one keeps each letter in one alignment among the chunks of one run, "
            "so shards cannot reproduce the run over all of them; compare the pair in one run "
            "(genomes.queries and genomes.subjects)")
    if form == 12:
        raise ConfigError(
            "large_pair: the comparison report (-d 12) sums up the alignments of every query "
            "chunk, so shards cannot reproduce the run over all of them; compare the pair in one "
            "run (genomes.queries and genomes.subjects)")
    if "--net" in words:
        raise ConfigError(
            "large_pair: --net gives each subject letter to the best chain among the chunks of "
            "one run, so shards cannot reproduce the run over all of them; compare the pair in "
            "one run (genomes.queries and genomes.subjects)")
    if form not in FORM_HEADER_LINES:
        raise ConfigError("large_pair: form -d %d cannot be put together from shards" % form)


def shard_options(words):
    """The options of the shards and a note for the user, or None. A range
    run that reaches the -O limit raises its threshold on its own chunks, so
    shards add up to one run only with -O at its largest: the workflow sets
    it when the options leave -O out, and refuses a smaller one before any
    shard runs, rather than after all of them at the gather."""
    given = option_value(words, ("-O", "--nbO"), None)
    if given is None:
        return words + ["-O", str(LIMIT_MAX)], (
            "large_pair: -O %d added to the options of the shards, so that they add up to one "
            "run over the pair; compare with a single run made with it" % LIMIT_MAX)
    limit = leading_int(given, 0)
    if limit != LIMIT_MAX:
        raise ConfigError(
            "large_pair: with -O %s a shard may reach the limit where one run over the pair "
            "would not (or the reverse), so shards do not add up to one run; give -O %d, or "
            "leave -O out and the workflow sets it" % (given, LIMIT_MAX))
    return words, None


def kelp_usage(kelp):
    """kelp's usage screen (on standard error), or ConfigError."""
    try:
        done = subprocess.run([kelp, "-h"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise ConfigError("cannot run kelp as %r: %s (set kelp: in the config)" % (kelp, e))
    return done.stderr.decode("utf-8", "replace")


def find_kelp(setting, checkout):
    """The binary to run: the setting as given, except that the default
    name, when no kelp is on PATH, falls back to the build of the checkout
    this workflow lives in."""
    if setting == "kelp" and shutil.which("kelp") is None:
        built = os.path.join(checkout, "build", "kelp")
        if os.access(built, os.X_OK):
            return built
    return setting


def run_identity(kelp, words):
    """What the results of a job depend on besides its files: the binary
    (its version text and the hash of its bytes) and the options."""
    path = shutil.which(kelp) or kelp
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        version = subprocess.run([path, "-v"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        raise ConfigError("cannot run kelp as %r: %s (set kelp: in the config)" % (kelp, e))
    return ("kelp %s\nsha256 %s\n%soptions %s\n"
            % (os.path.abspath(path), digest.hexdigest(),
               version.decode("utf-8", "replace"), " ".join(shlex.quote(w) for w in words)))


def write_stamp(path, text):
    """Writes `text` to `path` only when it differs, so that the jobs that
    take it as an input rerun exactly when what it records changed."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    write_atomically(path, text)


def has_threads_option(usage):
    return re.search(r"^\s*-P <int>", usage, re.M) is not None


def has_form(usage, form):
    """Whether the -d block of the usage screen (up to the next option)
    lists `form`."""
    m = re.search(r"^\s*-d <int>(.*?)^\s*-[a-zA-Z] ", usage, re.M | re.S)
    block = "-d <int>" + m.group(1) if m else ""
    return re.search(r"(-d <int>|^)\s+%d : " % form, block, re.M) is not None


# --- sizes, shards and memory -----------------------------------------------

def open_fasta(path):
    with open(path, "rb") as f:
        magic = f.read(6)
    if magic[:2] == b"\x1f\x8b":
        return gzip.open(path, "rb")
    if magic == b"\xfd7zXZ\x00":
        return lzma.open(path, "rb")
    return open(path, "rb")


def _lines(path):
    """The lines of a file as kelp's reader sees them: CR and LF each end
    one."""
    with open_fasta(path) as f:
        for raw in f:
            for line in raw.split(b"\r"):
                yield line.rstrip(b"\n")


def _first_byte(path):
    for line in _lines(path):
        text = line.strip(b" \t")
        if text:
            return text[:1]
    return b""


def _fastq_sizes(path):
    """Letters of each FASTQ record with letters: sequence lines up to a
    line starting with '+', then quality lines up to as many characters as
    the sequence has (blanks aside), so a quality line may start with '@'.
    A malformed file, which kelp refuses, ends the count."""
    sizes = []
    lines = _lines(path)
    for head in lines:
        if not head.strip(_BLANKS):
            continue
        if not head.lstrip(_BLANKS).startswith(b"@"):
            break
        letters = chars = 0
        for line in lines:
            if line[:1] == b"+":
                break
            letters += len(line.translate(None, _NOT_LETTERS))
            chars += len(line.translate(None, _BLANKS))
        got = 0
        while got < chars:
            line = next(lines, None)
            if line is None:
                break
            got += len(line.translate(None, _BLANKS))
        if letters:
            sizes.append(letters)
    return sizes


def chunk_sizes(path):
    """Letters of each chunk as kelp's reader counts them. FASTQ (a first
    record starting with '@'): one chunk per record. FASTA: a header line
    starts with '>', '#' or ':'; letters before the first header and empty
    chunks are dropped; a file without header is one chunk."""
    if _first_byte(path) == b"@":
        return _fastq_sizes(path)
    sizes = []
    current = None  # letters of the chunk being read, None before a header
    before = 0
    for line in _lines(path):
        if line[:1] in (b">", b"#", b":"):
            if current:
                sizes.append(current)
            current = 0
            continue
        n = len(line.translate(None, _NOT_LETTERS))
        if current is None:
            before += n
        else:
            current += n
    if current:
        sizes.append(current)
    if not sizes and before:
        sizes = [before]
    return sizes


def split_shards(sizes, count):
    """Consecutive chunk ranges (1-based, inclusive) of about equal letters:
    a range ends at the chunk boundary nearest to its share of the total."""
    n = len(sizes)
    count = max(1, min(int(count), n))
    total = sum(sizes)
    cuts = []
    done = 0
    for k in range(1, count):
        target = total * k / count
        i = cuts[-1] if cuts else 0
        # first boundary at or past the target, or the one before it
        while i < n and done + sizes[i] < target:
            done += sizes[i]
            i += 1
        if i < n and (done + sizes[i] - target) < (target - done):
            done += sizes[i]
            i += 1
        low = (cuts[-1] if cuts else 0) + 1
        high = n - (count - k)
        i = min(max(i, low), high)
        done = sum(sizes[:i])
        cuts.append(i)
    bounds = [0] + cuts + [n]
    return [(bounds[j] + 1, bounds[j + 1]) for j in range(len(bounds) - 1)
            if bounds[j + 1] > bounds[j]]


def write_plan(query, count, out):
    sizes = chunk_sizes(query)
    if not sizes:
        raise ConfigError("large_pair.query %s holds no sequence" % query)
    rows = ["shard\tfirst\tlast\tchunks\tletters\tlargest\tfile_chunks\n"]
    for j, (a, b) in enumerate(split_shards(sizes, count), 1):
        part = sizes[a - 1:b]
        rows.append("%d\t%d\t%d\t%d\t%d\t%d\t%d\n" % (j, a, b, b - a + 1, sum(part), max(part),
                                                       len(sizes)))
    write_atomically(out, "".join(rows))


def read_plan(path):
    with open(path) as f:
        lines = f.read().splitlines()
    keys = lines[0].split("\t")
    return [dict(zip(keys, (int(v) for v in line.split("\t")))) for line in lines[1:]]


def has_plan_option(usage):
    return re.search(r"^\s*--plan\b", usage, re.M) is not None


# One --plan run per job and inputs: Snakemake asks for a job's resources
# more than once.
_plans = {}


def plan_mb(kelp, words, query, subject, selection=None, memory=None):
    """The memory (MiB) one kelp run declares: the peak its own plan expects
    (`kelp --plan`), for these options, -P and the chunks `selection`
    ("A-B") of the query. -P and --memory are given, so the plan is that of
    the job's machine, not of the one snakemake runs on; without a memory
    setting the budget is taken as ample (1T), so that nothing is given up."""
    args = [kelp, "--plan"] + list(words) + ["--memory", memory or "1T"]
    if selection:
        args += ["-S", selection]
    args += [query, subject]
    key = tuple(args)
    if key not in _plans:
        try:
            done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=3600)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise ConfigError("kelp --plan failed: %s" % e)
        if done.returncode != 0:
            raise ConfigError("kelp --plan failed (%s): %s" % (
                " ".join(shlex.quote(a) for a in args),
                done.stderr.decode("utf-8", "replace").strip()[-400:]))
        plan = json.loads(done.stdout)
        if not plan["fits"]:
            raise ConfigError("%s and %s: the run needs at least %d MiB, more than the memory "
                              "setting (%s)" % (query, subject, plan["smallest_mib"], memory))
        _plans[key] = int(plan["peak_mib"])
    return _plans[key]


def strands_searched(words):
    r = leading_int(option_value(words, ("-r", "--reverse"), "2"), 2)
    return 2 if r == 2 else 1


# --- gather of shards -------------------------------------------------------

def write_atomically(path, text_or_parts):
    tmp = path + ".tmp"
    with open(tmp, "w" if isinstance(text_or_parts, str) else "wb") as f:
        if isinstance(text_or_parts, str):
            f.write(text_or_parts)
        else:
            for part in text_or_parts:
                f.write(part)
    os.replace(tmp, path)


def read_range_summary(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    got = {}
    m = re.search(r"^  chunks searched = (\d+)-(\d+) of (\d+)$", text, re.M)
    if m:
        got["first"], got["last"], got["file_chunks"] = (int(x) for x in m.groups())
    m = re.search(r"^  -O limit reached = (yes|no)$", text, re.M)
    if m:
        got["reached"] = m.group(1) == "yes"
    m = re.search(r"^  -O limit use = (\d+) candidates in the fullest score class, (\d+) "
                  r"alignments$", text, re.M)
    if m:
        got["fullest"], got["found"] = int(m.group(1)), int(m.group(2))
    return got


LIMIT_MAX = 2147483647


def larger_limit_hint(limit):
    if limit < LIMIT_MAX:
        return "give a larger -O in options (-O %d)" % LIMIT_MAX
    # Nothing larger to give: such a pair is searched in one run.
    return ("-O is at its largest, so this pair cannot be split into shards: compare it in one "
            "run (genomes.queries and genomes.subjects)")


def gather(plan_path, parts, summaries, form, limit, out):
    """Puts the shard results one after the other, with the header lines of
    the form once; refuses (ValueError) when a shard searched other chunks
    than planned, or when the -O limit cut a shard or would have cut one run
    over all of them."""
    plan = read_plan(plan_path)
    if len(parts) != len(plan) or len(summaries) != len(plan):
        raise ValueError("gather: %d shards planned, %d results" % (len(plan), len(parts)))
    fullest = found = 0
    for row, summary in zip(plan, summaries):
        got = read_range_summary(summary)
        want = (row["first"], row["last"], row["file_chunks"])
        if "first" not in got or "reached" not in got or "fullest" not in got:
            raise ValueError("shard %d: no range lines in the run summary %s"
                             % (row["shard"], summary))
        if (got["first"], got["last"], got["file_chunks"]) != want:
            raise ValueError("shard %d searched chunks %d-%d of %d, planned %d-%d of %d"
                             % ((row["shard"], got["first"], got["last"], got["file_chunks"])
                                + want))
        if got["reached"]:
            raise ValueError("shard %d (chunks %d-%d) reached the -O limit of %d alignments: its "
                             "results are cut; %s"
                             % (row["shard"], row["first"], row["last"], limit,
                                larger_limit_hint(limit)))
        fullest += got["fullest"]
        found += got["found"]
    if fullest > limit or found > limit:
        raise ValueError("the shards together hold %d alignments and %d candidates in one score "
                         "class: one run over all the chunks would reach the -O limit of %d; "
                         "%s" % (found, fullest, limit, larger_limit_hint(limit)))
    skip = FORM_HEADER_LINES[form]

    def pieces():
        header = None
        for j, part in enumerate(parts):
            with open(part, "rb") as f:
                lines = f.readlines()
            top, rest = lines[:skip], lines[skip:]
            if header is None:
                header = top
                yield b"".join(top)
            elif top != header:
                raise ValueError("shard %d: header lines differ from shard 1's" % (j + 1))
            yield b"".join(rest)

    write_atomically(out, list(pieces()))


# --- summary table of many pairs --------------------------------------------

_POSITIONS = re.compile(rb"^\*\((\d+)-(\d+)\)\((\d+)-(\d+)\) Ev: (\S+) s: \d+/\d+ ([fr])$")
_NAMES = re.compile(rb'^\* "(.*)" \(\d+ bp\) / "(.*)" \(\d+ bp\)$')


def alignments(path, form):
    """(query name, start, end, subject name, start, end, E) of each
    alignment, 0-based half-open forward ranges; a field the form does not
    hold is None."""
    with open(path, "rb") as f:
        lines = f.read().splitlines()
    rows = []
    if form in (0, 1):
        for i, line in enumerate(lines):
            m = _POSITIONS.match(line)
            if not m:
                continue
            a, b, c, d = (int(x) for x in m.groups()[:4])
            qn = sn = None
            if form == 1 and i + 1 < len(lines):
                n = _NAMES.match(lines[i + 1])
                if n:
                    qn, sn = n.group(1), n.group(2)
            rows.append((qn, min(a, b) - 1, max(a, b), sn, c - 1, d, float(m.group(5))))
    elif form == 2:
        for line in lines[1:]:
            f = line.split(b"\t")
            if len(f) >= 12:
                s1, s2 = sorted((int(f[8]), int(f[9])))
                rows.append((f[0], int(f[6]) - 1, int(f[7]), f[1], s1 - 1, s2, float(f[10])))
    elif form == 3:
        for line in lines[1:]:
            f = line.split(b"\t")
            if len(f) >= 9:
                rows.append((None, int(f[0]) - 1, int(f[1]), None, int(f[2]) - 1, int(f[3]),
                             float(f[8])))
    elif form == 4:
        for line in lines[1:]:
            f = line.split(b"\t")
            if len(f) >= 9 and not line.startswith(b"track "):
                rows.append((f[0], int(f[1]), int(f[2]), None, int(f[4]), int(f[5]), float(f[7])))
    elif form == 5:
        for line in lines:
            f = line.split(b"\t")
            if len(f) >= 17 and not line.startswith(b"track "):
                rows.append((f[9], int(f[11]), int(f[12]), f[13], int(f[15]), int(f[16]), None))
    elif form == 6:
        for line in lines:
            f = line.split(b"\t")
            tags = dict((t[:5], t[5:]) for t in f[12:])
            if len(f) >= 12 and b"ZE:f:" in tags:
                rows.append((f[0], int(f[2]), int(f[3]), f[5], int(f[7]), int(f[8]),
                             float(tags[b"ZE:f:"])))
    elif form == 7:
        # "a score=S E=..." then the subject's "s" line, then the query's;
        # a start on the "-" strand counts from the end of the sequence.
        for i, line in enumerate(lines):
            if not line.startswith(b"a ") or i + 2 >= len(lines):
                continue
            e = float(line.split(b"E=")[1].split()[0])
            spans = []
            for s_line in lines[i + 1:i + 3]:
                _, name, start, size, strand, total = s_line.split()[:6]
                start, size, total = int(start), int(size), int(total)
                if strand == b"-":
                    start = total - start - size
                spans.append((name, start, start + size))
            (sn, s1, s2), (qn, q1, q2) = spans
            rows.append((qn, q1, q2, sn, s1, s2, e))
    return rows


def covered(intervals):
    """Bases inside at least one of the (name, start, end) intervals."""
    total = 0
    by_name = {}
    for name, a, b in intervals:
        by_name.setdefault(name, []).append((a, b))
    for spans in by_name.values():
        spans.sort()
        end = None
        for a, b in spans:
            if end is None or a > end:
                total += b - a
                end = b
            elif b > end:
                total += b - end
                end = b
    return total


def benchmark_seconds(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return float(lines[1].split("\t")[0]) if len(lines) > 1 else float("nan")


def pair_row(pair, result, bench, form, one_chunk_query, one_chunk_subject):
    """One line of the table; NA where the form lacks what a column needs
    (E-values, or chunk names with several chunks; the dot plot, BED12,
    the chains, SAM and the comparison report are not read for them)."""
    rows = alignments(result, form)
    no_rows = form in (8, 9, 10, 11, 12)
    with_e = not no_rows and all(r[6] is not None for r in rows)
    kept = [r for r in rows if r[6] is not None and r[6] <= 1e-3] if with_e else []
    q_named = not no_rows and (all(r[0] is not None for r in rows) or one_chunk_query)
    s_named = not no_rows and (all(r[3] is not None for r in rows) or one_chunk_subject)
    cells = [pair, str(len(kept)) if with_e else "NA"]
    cells.append(str(covered((r[0], r[1], r[2]) for r in kept)) if with_e and q_named else "NA")
    cells.append(str(covered((r[3], r[4], r[5]) for r in kept)) if with_e and s_named else "NA")
    cells.append("%.2f" % benchmark_seconds(bench))
    return "\t".join(cells) + "\n"


PAIRS_HEADER = ("pair\talignments_E<=1e-3\tquery_bases_covered\tsubject_bases_covered"
                "\twall_seconds\n")
