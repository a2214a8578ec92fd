#!/usr/bin/env python3
"""Writes a FASTQ file and its FASTA equivalent from a FASTA file, with a
fixed seed: the same records, in the same order, renamed so that every name
holds IUPAC letters (a reader that took the names for sequence would see
them); qualities at random, each record's first quality line starting with
'@', '>' or '#' in turn (a reader that took quality lines for records or
headers would see them). Every third record is written on several lines,
sequence and quality wrapped at different widths, and a quality line then
starts with '@' too.
Usage: fastq_of.py IN.fa OUT.fq OUT.fa"""
import sys


def records(path):
    name, seq = None, []
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">"):
            if name is not None:
                yield name, "".join(seq)
            name, seq = line[1:], []
        else:
            seq.append(line.strip())
    if name is not None:
        yield name, "".join(seq)


def wrap(text, width):
    return [text[i:i + width] for i in range(0, len(text), width)] or [""]


def main():
    src, fq_path, fa_path = sys.argv[1:4]
    x = 20240131
    with open(fq_path, "w") as fq, open(fa_path, "w") as fa:
        for k, (old, seq) in enumerate(records(src)):
            name = "ACGT%d RYKM %s" % (k, old.split()[0] if old.split() else "")
            qual = []
            for _ in seq:
                x = (x * 1103515245 + 12345) % 2 ** 31
                qual.append(chr(33 + (x >> 16) % 42))
            qual[0] = "@>#"[k % 3]
            fa.write(">%s\n%s\n" % (name, seq))
            if k % 3 == 2 and len(seq) > 40:
                seq_lines = wrap(seq, 37)
                qual_lines = wrap("".join(qual), 23)
                # a later quality line that starts like a record
                qual_lines[1] = "@" + qual_lines[1][1:]
            else:
                seq_lines, qual_lines = [seq], ["".join(qual)]
            fq.write("@%s\n%s\n+%s\n%s\n" % (name, "\n".join(seq_lines), name if k % 2 else "",
                                              "\n".join(qual_lines)))


if __name__ == "__main__":
    main()
