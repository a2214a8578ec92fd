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
source "$(dirname "$0")/lib.bash" "$1"
python3 "$DATA/regroup_genseq.py" . || exit 1

# Strong alignments only (-E 1e-20), forward strand, positions with scores.
run() { kelp_run -r 0 -d 1 -E 1e-20 "$@"; }

# Alignments of the last run, one per line: start1 end1 start2 end2 score,
# 0-based starts and exclusive ends as the records hold them.
alignments() {
  awk '/^\*\(/ { gsub(/[*()]/, " "); gsub(/-/, " "); split($0, v, " ");
                 a = (v[1] - 1) " " v[2] " " (v[3] - 1) " " v[4] }
       /^\* score = / { print a, $4 }' .lib/out
}

# counter NAME: the forward value of a summary counter line.
counter() { sed -n "s/^  # $1 *=   f: *\([0-9]*\) .*/\1/p" .lib/err | head -n 1; }

problem() { _lib_problems+=("$*"); }

# expect_counter NAME VALUE
expect_counter() {
  [ "$(counter "$1")" = "$2" ] || problem "\"$1\" is $(counter "$1"), expected $2"
}

# Checks of every run: success, and no message on standard error but the
# one announcing that every query chunk is searched.
sane() {
  expect_status 0
  local stray
  stray=$(grep -e '^\* Warning' -e 'Error' -e 'runtime error' -e 'Sanitizer' .lib/err |
    grep -v 'the -S 0 parameter enumerates')
  [ -z "$stray" ] || problem "unexpected message: $stray"
}

begin_case "-w 0 leaves the two pieces"
run -w 0 query.fa subject.fa
sane
alignments >apart
[ "$(wc -l <apart)" -eq 2 ] || problem "$(wc -l <apart) alignments, expected 2"
expect_counter 'align. linked' 0
expect_counter 'align. postpros' 0
expect_counter 'grouping tests' 0
end_case

begin_case "the default run joins the pieces"
run query.fa subject.fa
sane
alignments >joined
expected=$(sort -n -k3 apart | awk '
  NR == 1 { s1 = $1; s2 = $3; oe1 = $2; oe2 = $4; os = $5 }
  NR == 2 { g1 = $1 - oe1; g2 = $3 - oe2; shift = ($1 - $3) - (oe1 - oe2)
            if (shift < 0) shift = -shift
            m = (g1 < g2 ? g1 : g2) * 5; if (m < 0) m = -m
            print s1, $2, s2, $4, os + $5 - 16 - 4 * shift - m }')
[ "$(cat joined)" = "$expected" ] || problem "joined alignment '$(cat joined)', expected '$expected'"
expect_counter 'align. linked' 1
# Passes W = 64, 1025, 16401: every alignment, then one fewer, twice.
detected=$(counter 'align. detected')
expect_counter 'align. postpros' $((detected + 2 * (detected - 1)))
end_case

begin_case "-W 100,100 runs one pass"
run -W 100,100 query.fa subject.fa
sane
[ "$(alignments)" = "$(cat joined)" ] || problem "result '$(alignments)' differs from the default run"
expect_counter 'align. postpros' "$(counter 'align. detected')"
expect_counter 'align. linked' 1
end_case

begin_case "pieces in different subject chunks stay apart"
run query.fa split.fa
sane
[ "$(alignments | wc -l)" -eq 2 ] || problem "$(alignments | wc -l) alignments, expected 2"
expect_counter 'align. linked' 0
end_case

finish
