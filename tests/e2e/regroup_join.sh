#!/usr/bin/env bash
# Regrouping seen from outside. A 600-letter segment is copied into the
# subject with a 30-letter insertion in its middle: the insertion costs
# 16 + 4 * 30 = 136, more than the x-drop of 25, so extension leaves two
# alignments on diagonals 30 apart. Regrouping joins them (the joined one
# starts where the first starts, ends where the second ends, and scores
# s1 + s2 - 16 - 4 * |diagonal shift| - 5 * |min(gap1, gap2)|); -w 0 keeps
# them apart; halves in different subject chunks are never joined; and
# -W 100,100 runs one pass per run.
# Usage: regroup_join.sh <kelp>
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/data/regroup_genseq.py" "$tmp" || exit 1
cd "$tmp" || exit 1
pass=0
fail=0

# Strong alignments only (-E 1e-20), forward strand, positions with scores.
run() {
  "$kelp" -r 0 -d 1 -E 1e-20 "$@" >out 2>err
  rc=$?
}

# Alignments of the last run, one per line: start1 end1 start2 end2 score,
# 0-based starts and exclusive ends as the records hold them.
alignments() {
  awk '/^\*\(/ { gsub(/[*()]/, " "); gsub(/-/, " "); split($0, v, " ");
                 a = (v[1] - 1) " " v[2] " " (v[3] - 1) " " v[4] }
       /^\* score = / { print a, $4 }' out
}

# counter NAME: the forward value of a summary counter line.
counter() { sed -n "s/^  # $1 *=   f: *\([0-9]*\) .*/\1/p" err | head -n 1; }

# Problems common to every run: status, stray messages on standard error.
sane() {
  [ "$rc" -eq 0 ] || problems+=("exit status $rc")
  local stray
  stray=$(grep -e '^\* Warning' -e 'Error' -e 'runtime error' -e 'Sanitizer' err |
    grep -v 'the -S 0 parameter enumerates')
  [ -z "$stray" ] || problems+=("unexpected message: $stray")
}

verdict() {
  local name=$1
  shift
  if [ $# -eq 0 ]; then
    echo "ok   $name"
    pass=$((pass + 1))
  else
    echo "FAIL $name: $*"
    fail=$((fail + 1))
  fi
}

# The two pieces, kept apart.
problems=()
run -w 0 query.fa subject.fa
sane
alignments >apart
[ "$(wc -l <apart)" -eq 2 ] || problems+=("$(wc -l <apart) alignments with -w 0, expected 2")
[ "$(counter 'align. linked')" = 0 ] || problems+=("-w 0 linked $(counter 'align. linked')")
[ "$(counter 'align. postpros')" = 0 ] || problems+=("-w 0 postprocessed $(counter 'align. postpros')")
[ "$(counter 'grouping tests')" = 0 ] || problems+=("-w 0 counted grouping tests")
verdict "-w 0 leaves the two pieces" "${problems[@]}"

# The default run joins them into one, as derived from the two pieces.
problems=()
run query.fa subject.fa
sane
alignments >joined
expected=$(sort -n -k3 apart | awk '
  NR == 1 { s1 = $1; s2 = $3; oe1 = $2; oe2 = $4; os = $5 }
  NR == 2 { g1 = $1 - oe1; g2 = $3 - oe2; shift = ($1 - $3) - (oe1 - oe2)
            if (shift < 0) shift = -shift
            m = (g1 < g2 ? g1 : g2) * 5; if (m < 0) m = -m
            print s1, $2, s2, $4, os + $5 - 16 - 4 * shift - m }')
[ "$(cat joined)" = "$expected" ] || problems+=("joined alignment '$(cat joined)', expected '$expected'")
[ "$(counter 'align. linked')" = 1 ] || problems+=("linked $(counter 'align. linked'), expected 1")
detected=$(counter 'align. detected')
# Passes W = 64, 1025, 16401: all alignments, then one fewer twice.
[ "$(counter 'align. postpros')" = $((detected + 2 * (detected - 1))) ] ||
  problems+=("postprocessed $(counter 'align. postpros') of $detected detected")
verdict "default run joins the pieces" "${problems[@]}"

# One pass with -W 100,100: every detected alignment is post-processed once.
problems=()
run -W 100,100 query.fa subject.fa
sane
[ "$(alignments)" = "$(cat joined)" ] || problems+=("result '$(alignments)' differs from the default run")
[ "$(counter 'align. postpros')" = "$(counter 'align. detected')" ] ||
  problems+=("postprocessed $(counter 'align. postpros') of $(counter 'align. detected') detected")
[ "$(counter 'align. linked')" = 1 ] || problems+=("linked $(counter 'align. linked'), expected 1")
verdict "-W 100,100 runs one pass" "${problems[@]}"

# The halves in two subject chunks stay two alignments.
problems=()
run query.fa split.fa
sane
[ "$(alignments | wc -l)" -eq 2 ] || problems+=("$(alignments | wc -l) alignments, expected 2")
[ "$(counter 'align. linked')" = 0 ] || problems+=("linked $(counter 'align. linked') across chunks")
verdict "pieces in different subject chunks stay apart" "${problems[@]}"

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
