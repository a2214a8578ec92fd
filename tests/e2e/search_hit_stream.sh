#!/usr/bin/env bash
# Query chunks searched by their seed hits (KELP_HIT_PATH=stream) give the
# bytes of the full scan (KELP_HIT_PATH=scan), and so does the per-chunk
# choice of the cost rule (no switch): the same results, the same counters
# and the same warnings. Progress dots and the -O warnings are written by
# concurrent threads in an order of their own, so standard error is
# compared with the dots taken out, line by line in sorted order; the times
# and the subject index line are left out.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/stream_genseq.py" . || exit 1
# Sanitizer builds are here for the memory and thread errors of both paths:
# they leave out the third run of each case (the choice by the cost rule)
# and the cases that only vary the output forms.
paths="scan stream auto"
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && paths="scan stream" && sanitized=1

# run_path PATH ARGS...: kelp with the switch set to PATH (auto: unset);
# leaves PATH.out, PATH.err (filtered) and PATH.rc.
run_path() {
  local path=$1
  shift
  if [ "$path" = auto ]; then
    kelp_run "$@"
  else
    KELP_HIT_PATH=$path kelp_run "$@"
  fi
  cp .lib/out "$path.out"
  echo "$_lib_status" >"$path.rc"
  cp .lib/err "$path.raw"
  sed 's/^\.*//' .lib/err | grep -v -E '^$|cpu-time|real-time|threads at work|subject index memory' |
    LC_ALL=C sort >"$path.err"
}

# same NAME ARGS...: the three ways agree; the results are not empty.
same() {
  local name=$1
  shift
  begin_case "$name"
  for p in $paths; do run_path $p "$@"; done
  [ "$(cat scan.rc)" -eq 0 ] || _lib_problems+=("exit status $(cat scan.rc)")
  for p in ${paths#scan }; do
    cmp -s scan.rc $p.rc || _lib_problems+=("$p: other exit status")
    cmp -s scan.out $p.out || _lib_problems+=("$p: other results")
    cmp -s scan.err $p.err || { _lib_problems+=("$p: other standard error");
                                diff scan.err $p.err | head -n 6; }
  done
  [ -s scan.out ] || _lib_problems+=("no results")
  grep -q 'subject index memory' scan.raw && _lib_problems+=("scan: subject index built")
  grep -q 'subject index memory' stream.raw || _lib_problems+=("stream: no subject index")
  end_case
}

same "both strands, blast-like form" -d 2 query.fa subject.fa
same "forward strand, full form" -d 1 -r 0 query.fa subject.fa
same "reverse strand, PSL" -d 5 -r 1 query.fa subject.fa
if [ $sanitized -eq 0 ]; then
  same "positions, sorted by chunks" -d 0 -s 45 query.fa subject.fa
  same "light form sorted on both files" -d 3 -s 80 query.fa subject.fa
  same "BED" -d 4 -s 34 query.fa subject.fa
  same "one selected chunk" -d 1 -S 27 query.fa subject.fa
fi
same "self comparison of a many-chunk file" -d 2 both.fa
same "single-hit criterion" -d 2 -c 1 query.fa subject.fa
same "soft-masked regions left out" -d 2 -l query.fa subject.fa
same "small -O: the threshold is raised" -d 2 -O 2 query.fa subject.fa
same "small -O with -c 1, one strand" -d 2 -O 1 -c 1 -r 0 query.fa subject.fa
same "three seeds of different spans and weights" -d 2 -p '###@#-###,###-#@-##@##,###--#-#--#-###' \
  query.fa subject.fa
same "trimming that removes keys" -d 2 -t 50 query.fa subject.fa
same "one thread" -P 1 -d 2 query.fa subject.fa
same "eight threads, single-hit criterion" -P 8 -c 1 -d 2 query.fa subject.fa

# The counters above include removed keys, raised thresholds and single-hit
# tests: make sure the fixture really exercises them.
begin_case "the fixture reaches trimming, -O and the single-hit test"
KELP_HIT_PATH=stream kelp_run -d 2 -t 50 query.fa subject.fa
grep -q -E '# keys removed +=   f: +[1-9]' .lib/err || _lib_problems+=("no key removed")
KELP_HIT_PATH=stream kelp_run -d 2 -O 2 query.fa subject.fa
grep -q 'the score threshold is now' .lib/err || _lib_problems+=("no threshold raised")
KELP_HIT_PATH=stream kelp_run -d 2 -c 1 query.fa subject.fa
grep -q -E '# single hit ext.s +=   f: +[1-9]' .lib/err || _lib_problems+=("no single hit kept")
end_case

# A single chunk compared with itself uses the self scanners: no index of
# the subject is built even when the stream is asked for.
begin_case "no subject index for a one-chunk self comparison"
printf '>one\n' >one.fa
head -c 3000 subject.fa | tail -n +2 | grep -v '>' >>one.fa
KELP_HIT_PATH=stream kelp_run -d 2 one.fa
expect_status 0
grep -q 'subject index memory' .lib/err && _lib_problems+=("subject index built")
end_case
finish
