#!/usr/bin/env bash
# pysam reads form 11, SAM and sorted, indexed BAM, without a word on
# standard error: the references are the subject chunks with their lengths,
# each record's names, strand, reference range, read length and tags are
# those of kelp's PAF line for the same alignment, the aligned pairs hold the
# letters the CIGAR says (= same base, X another, N never the same), and a
# fetch over each subject chunk finds its alignments.
source "$(dirname "$0")/lib.bash" "$1"
sys_py=/usr/bin/python3
"$sys_py" -c 'import pysam' 2>/dev/null || { echo "SKIP: $sys_py cannot import pysam (Debian package python3-pysam)"; exit 77; }
grep -q -a sam_write1 "$KELP" || { echo "SKIP: this kelp was built without htslib: no BAM"; exit 77; }
"$sys_py" "$DATA/forms_text_plant.py" gen . N || exit 1
for out in a.sam a.bam; do
  "$KELP" -q -d 11 -o "$out" query.fa subject.fa 2>kelp.err || { cat kelp.err; exit 1; }
done
"$KELP" -q -d 6 --eqx --cs --mapq -o a.paf query.fa subject.fa 2>kelp.err || { cat kelp.err; exit 1; }

cat >read.py <<'EOF'
import sys

import pysam

paf = [l.rstrip("\n").split("\t") for l in open("a.paf")]
subject = {}
name = None
for line in open("subject.fa"):
    if line.startswith(">"):
        name = line[1:].split()[0]
        subject[name] = []
    else:
        subject[name].append(line.strip())
subject = {k: "".join(v).upper().replace("U", "T") for k, v in subject.items()}
pysam.sort("-o", "s.bam", "a.bam")
pysam.index("s.bam")
bad = []
# The unsorted BAM has no index, which pysam would say: its sorted copy.
for path in ("a.sam", "s.bam"):
    f = pysam.AlignmentFile(path)
    if list(f.references) != list(subject) or list(f.lengths) != [len(s) for s in subject.values()]:
        bad.append("%s: references %r" % (path, f.references))
    recs = list(f)
    if len(recs) != len(paf) or not recs:
        bad.append("%s: %d records, %d PAF lines" % (path, len(recs), len(paf)))
    by_place = {(p[0], p[5], int(p[7]), int(p[8]), p[4]): p for p in paf}
    if len(by_place) != len(paf):
        bad.append("the fixture has two alignments at one place")
    for r in recs:
        p = by_place.get((r.query_name, r.reference_name, r.reference_start, r.reference_end,
                          "-" if r.is_reverse else "+"))
        if p is None:
            bad.append("%s %s: no PAF line at %d" % (path, r.query_name, r.reference_start))
            continue
        tags = dict(t.split(":", 2)[::2] for t in p[12:])
        want = (p[0], p[5], int(p[7]), int(p[8]), p[4] == "-", int(p[3]) - int(p[2]), int(p[11]),
                int(tags["AS"]), tags["cs"])
        got = (r.query_name, r.reference_name, r.reference_start, r.reference_end, r.is_reverse,
               r.query_alignment_length, r.mapping_quality, r.get_tag("AS"), r.get_tag("cs"))
        if got != want:
            bad.append("%s %s: %r, PAF %r" % (path, r.query_name, got, want))
        ref = subject[r.reference_name]
        read = r.query_sequence
        nm = qi = ri = 0
        for op, n in r.cigartuples:
            if op in (7, 8):  # = and X
                for k in range(n):
                    same = read[qi + k] == ref[r.reference_start + ri + k] and read[qi + k] != "N"
                    if same != (op == 7):
                        bad.append("%s %s: column %d is %s" % (path, r.query_name, ri + k, "=X"[op - 7]))
                        break
                nm += n if op == 8 else 0
                qi += n
                ri += n
            elif op == 1:
                qi += n
                nm += n
            elif op == 2:
                ri += n
                nm += n
            elif op not in (4, 5):
                bad.append("%s: CIGAR operation %d" % (path, op))
        if nm != r.get_tag("NM"):
            bad.append("%s %s: NM %d, the CIGAR says %d" % (path, r.query_name, r.get_tag("NM"), nm))
with pysam.AlignmentFile("s.bam") as f:
    for name, length in zip(f.references, f.lengths):
        n = sum(1 for _ in f.fetch(name, 0, length))
        want = sum(1 for p in paf if p[5] == name)
        if n != want:
            bad.append("fetch %s: %d records, PAF %d" % (name, n, want))
print("\n".join(bad[:10]))
sys.exit(1 if bad else 0)
EOF

begin_case "pysam reads SAM and BAM: the fields of the PAF lines, letters as the CIGAR says"
"$sys_py" read.py >read.out 2>read.err || _lib_problems+=("$(head -n 4 read.out)")
[ -s read.err ] && _lib_problems+=("said: $(head -n 3 read.err)")
end_case
finish
