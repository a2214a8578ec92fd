#!/usr/bin/env bash
# One file of several chunks compared with itself gives, byte for byte, what
# the file and a copy of it give as two files: every chunk meets itself as it
# meets its copy, so its alignment with itself runs from end to end without
# a gap, through the runs of few letters where a letter could be paired with
# a neighbour of its own position. Both hit paths, several forms and options.
# A one-chunk file still leaves out the main diagonal.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/selfchunk_genseq.py" . || exit 1

# Sanitizer builds keep the first rows of each path: the memory and thread
# errors of the one-file path lie there.
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && sanitized=1

cases=(
  "-d 6"
  "-d 1"
  "-d 5 -r 1"
  "-d 7 -w 0"
  "-d 2 -S 2-3"
  "-d 9"
  "-d 3 -u -r 0"
  "-d 4 -O 2147483647"
  "-d 0 -P 1"
  "-d 10"
  "-d 11"
)
for path in scan stream; do
  n=0
  for opts in "${cases[@]}"; do
    n=$((n + 1))
    [ $sanitized -eq 1 ] && [ $n -gt 3 ] && break
    begin_case "$path: $opts, one file equals the file and its copy"
    # shellcheck disable=SC2086
    KELP_HIT_PATH=$path kelp_run $opts chunks.fa copy.fa
    expect_status 0
    [ -s .lib/out ] || _lib_problems+=("no results")
    # SAM's @PG line holds the command line, file names and all.
    grep -v '^@PG' .lib/out >two.out
    # shellcheck disable=SC2086
    KELP_HIT_PATH=$path kelp_run $opts chunks.fa
    expect_status 0
    grep -v '^@PG' .lib/out >one.out
    mv one.out .lib/out
    expect_stdout two.out
    end_case
  done
done

# In the PAF form each chunk's line with itself on the forward strand covers
# the whole chunk with one run of matches.
begin_case "every chunk aligns with itself end to end"
kelp_run -d 6 chunks.fa
expect_status 0
"$py" - .lib/out chunks.fa >.lib/why <<'EOF' || _lib_problems+=("$(cat .lib/why)")
import sys
sizes, name = {}, None
for line in open(sys.argv[2]):
    if line.startswith(">"):
        name = line[1:].split()[0]
        sizes[name] = 0
    else:
        sizes[name] += len(line.strip())
found = {}
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("\t")
    if f[0] == f[5] and f[4] == "+" and f[2] == f[7] == "0":
        found[f[0]] = (int(f[3]), int(f[8]), f[-1])
bad = [n for n, s in sizes.items() if found.get(n) != (s, s, "cg:Z:%dM" % s)]
if bad:
    print("not end to end: " + ", ".join("%s %s" % (n, str(found.get(n))[:70]) for n in bad))
    sys.exit(1)
EOF
end_case

# The first chunk alone: no alignment on the main diagonal, while the same
# chunk given twice has it.
begin_case "a one-chunk file leaves out the main diagonal"
kelp_run -d 6 -r 0 one.fa
expect_status 0
awk -F '\t' '$3 == $8 && $4 == $9' .lib/out | grep -q . &&
  _lib_problems+=("main diagonal reported")
kelp_run -d 6 -r 0 one.fa one.fa
awk -F '\t' '$3 == 0 && $8 == 0 && $4 == $2 && $9 == $7' .lib/out | grep -q . ||
  _lib_problems+=("the chunk given twice lacks its main diagonal")
end_case
finish
