#!/usr/bin/env bash
# The thread count changes nothing but speed: with -P 1, 2, 3, 7 and 12 the
# results, every counter of the summary and the threshold messages are
# the same bytes.  The fixtures hand several batches of chains over per
# strand and chunk (subject chunks of about 17 kb), over several query
# chunks, on both strands, in one-file and two-file runs.
# Usage: determinism_threads.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
# A sanitizer build is here for races and memory errors, which the widest
# thread count shows as well as all of them.
if grep -q -a -e __asan_init -e __tsan_init "$KELP"; then
  counts="12"
else
  counts="2 3 7 12"
fi
python3 "$DATA/hostile_genseq.py" . >/dev/null || exit 1
cat query.fa subject.fa >both.fa

# What must not depend on the thread count is what record_run keeps.
# name | one strand | arguments
while IFS='|' read -r name one args; do
  begin_case "$name"
  # shellcheck disable=SC2086
  record_run ref.txt "$one" -P 1 $args
  # SAM's @PG line holds the command line, -P with it.
  sed -i '/^@PG	/d' ref.txt
  [ "$(grep -c . ref.txt)" -gt 20 ] || _lib_problems+=("too little output to compare")
  case " $args " in
    *" -O "*) grep -q 'threshold is now' ref.txt || _lib_problems+=("the threshold never rose") ;;
  esac
  for p in $counts; do
    # shellcheck disable=SC2086
    record_run "p$p.txt" "$one" -P "$p" $args
    sed -i '/^@PG	/d' "p$p.txt"
    cmp -s ref.txt "p$p.txt" || {
      _lib_problems+=("-P $p differs from -P 1")
      diff ref.txt "p$p.txt" | head -n 6
    }
  done
  end_case
done <<'EOT'
two files, query chunks, both strands|0|-d 2 query.fa subject.fa
two files, alignment text|0|-d 1 -s 0 query.fa subject.fa
one file, several chunks|0|-d 2 both.fa
one file, one chunk (self scanners)|0|-d 5 self.fa
one selected chunk|0|-d 3 -S 2 query.fa subject.fa
single-hit criterion|0|-d 2 -c 1 query.fa subject.fa
single-hit criterion, one file|1|-d 2 -c 1 -r 1 both.fa
-O raises the threshold across chunks, forward strand|1|-d 2 -O 5 -r 0 query.fa subject.fa
-O raises the threshold, both strands|0|-d 2 -O 3 both.fa
contained alignments culled, several chunks|0|-d 5 -u both.fa
best placements, query and subject|0|-d 9 -B both -u query.fa subject.fa
rescored scores, several chunks|0|-d 7 --rescore both.fa
SAM flags and mapping qualities, several chunks|0|-d 11 --cs=long both.fa
PAF mapping qualities and differences|0|-d 6 --mapq --eqx --cs query.fa subject.fa
one-to-one alignments, several chunks|0|-d 7 -B one both.fa
one-to-one alignments under a raised threshold|0|-d 6 -B one -O 3 both.fa
comparison report|0|-d 12 query.fa subject.fa
identity and length filters|0|-d 2 --min-identity 80 --min-length 40 query.fa subject.fa
EOT
finish
