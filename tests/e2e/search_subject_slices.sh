#!/usr/bin/env bash
# The subject index built in slices of whole subject chunks, one after
# another (the test switch KELP_SUBJECT_SLICE=BYTES forces small ones),
# gives the bytes of every query chunk searched by itself: of one index of
# the whole subject and of the full scan (KELP_HIT_PATH=scan), with the
# same counters and warnings. Standard error is compared as in
# search_hit_stream.sh (dots out, lines sorted), exactly under -q.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/stream_genseq.py" . || exit 1
"$py" "$DATA/slices_genseq.py" draft || exit 1
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && sanitized=1

# run_way NAME ENV... -- ARGS...: kelp under the environment; leaves
# NAME.out, NAME.rc, NAME.raw and NAME.err (filtered).
run_way() {
  local name=$1 env=()
  shift
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" timeout 300 "$KELP" "$@" </dev/null >"$name.out" 2>"$name.raw"
  echo $? >"$name.rc"
  sed 's/^\.*//' "$name.raw" | grep -v -E '^$|cpu-time|real-time|threads at work|subject index memory' |
    LC_ALL=C sort >"$name.err"
}

# same NAME ARGS...: one-chunk slices, two slices (the first chunk of the
# subject alone is the larger) and, unsliced, one index and the scan agree.
same() {
  local name=$1
  shift
  begin_case "$name"
  run_way scan KELP_HIT_PATH=scan -- "$@"
  run_way index KELP_HIT_PATH=stream -- "$@"
  run_way ones KELP_HIT_PATH=stream KELP_SUBJECT_SLICE=1 -- "$@"
  run_way twos KELP_SUBJECT_SLICE=3000000 -- "$@"
  [ "$(cat scan.rc)" -eq 0 ] || _lib_problems+=("exit status $(cat scan.rc)")
  [ -s scan.out ] || _lib_problems+=("no results")
  for w in index ones twos; do
    cmp -s scan.rc $w.rc || _lib_problems+=("$w: other exit status")
    cmp -s scan.out $w.out || _lib_problems+=("$w: other results")
    cmp -s scan.err $w.err || { _lib_problems+=("$w: other standard error");
                                diff scan.err $w.err | head -n 6; }
  done
  end_case
}

same "both strands, one thread" -P 1 -d 2 query.fa subject.fa
begin_case "the slices were taken, and -O was reached in more than one chunk"
grep -q -x '  subject index memory = [0-9]* KiB (the largest of 3 slices)' ones.raw ||
  _lib_problems+=("not three slices: $(grep 'subject index' ones.raw)")
grep -q -x '  subject index memory = [0-9]* KiB (the largest of 2 slices)' twos.raw ||
  _lib_problems+=("not two slices: $(grep 'subject index' twos.raw)")
KELP_HIT_PATH=stream KELP_SUBJECT_SLICE=1 kelp_run -P 1 -d 2 -O 2 -r 0 query.fa subject.fa
raised=$(grep -c 'the score threshold is now' .lib/err)
[ "$raised" -ge 2 ] || _lib_problems+=("the threshold was raised $raised times")
end_case
same "both strands, eight threads, soft-masked regions left out" -P 8 -l -d 2 query.fa subject.fa
same "-O reached across chunks" -d 2 -O 2 query.fa subject.fa
same "every alignment kept: no chunk waits for another, eight threads" -P 8 -O 2147483647 -S 1-32 \
  -d 2 query.fa subject.fa
# -B query reduces each chunk's alignments once its last slice is searched.
same "-B query, every alignment kept, eight threads" -P 8 -O 2147483647 -B query -d 2 query.fa subject.fa
if [ $sanitized -eq 0 ]; then
  same "-B query with -O reached across chunks, one thread" -P 1 -O 2 -B query -d 2 query.fa subject.fa
  same "-O reached across chunks, one thread" -P 1 -d 1 -O 2 query.fa subject.fa
  same "self comparison of a many-chunk file" -d 2 both.fa
fi


# Under -q the warnings of each chunk are written in chunk order, so
# standard error is compared byte for byte.
begin_case "-O under -q, one strand, PSL: the same bytes on both streams"
KELP_HIT_PATH=stream kelp_run -q -P 4 -O 3 -r 0 -d 5 query.fa subject.fa
cp .lib/out index.out
cp .lib/err index.err
KELP_HIT_PATH=stream KELP_SUBJECT_SLICE=1 kelp_run -q -P 4 -O 3 -r 0 -d 5 query.fa subject.fa
expect_stdout index.out
expect_stderr index.err
grep -q 'score threshold' index.err || _lib_problems+=("no -O warning")
end_case

begin_case "-c 1 is not sliced: the subject is scanned, with the same bytes"
run_way scan KELP_HIT_PATH=scan -- -d 2 -c 1 query.fa subject.fa
run_way ones KELP_SUBJECT_SLICE=1 -- -d 2 -c 1 query.fa subject.fa
cmp -s scan.out ones.out || _lib_problems+=("other results")
cmp -s scan.err ones.err || _lib_problems+=("other standard error")
grep -q 'subject index memory' ones.raw && _lib_problems+=("an index was built")
end_case

# A draft of 100 contigs in one-chunk slices: the run is its -S i-i runs
# glued, each header line once (each range run searches one chunk, by a
# scan).
for threads in 1 default; do
  begin_case "100 contigs in slices = their 100 range runs glued, -P $threads"
  P=()
  [ $threads = default ] || P=(-P "$threads")
  KELP_SUBJECT_SLICE=1 kelp_run "${P[@]}" -d 2 -O 2147483647 draft/query.fa draft/subject.fa
  expect_status 0
  grep -q 'of 6 slices' .lib/err || _lib_problems+=("not sliced")
  for i in $(seq 1 100); do
    "$KELP" "${P[@]}" -d 2 -O 2147483647 -S "$i-$i" draft/query.fa draft/subject.fa </dev/null 2>/dev/null |
      if [ "$i" -gt 1 ]; then tail -n +2; else cat; fi
  done | expect_stdout
  [ "$(wc -l <.lib/out)" -gt 50 ] || _lib_problems+=("few results")
  end_case
done
finish
