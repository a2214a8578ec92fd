#!/usr/bin/env bash
# Limits a user can reach: an input past 2147483647 letters, seeds whose
# index would not fit in memory, a file name longer than its buffer. Each is
# refused with a message before memory runs out, never with a crash.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt
printf '>a\nACGTTGCATGCAAGTCCGATAGGCTTAACGGT\n' >small.fa

# 2147483648 letters, streamed through a pipe: no 2 GB file is needed, and
# the count is refused before anything is stored. Reading 2 GB takes a
# sanitizer build close to a minute, so only the plain build does it.
if grep -q -a -e __asan_init -e __tsan_init "$kelp"; then
  echo "skip 2147483648 letters (sanitizer build)"
else
  head -c 2147483648 /dev/zero | tr '\0' A | timeout 600 "$kelp" /dev/stdin >out 2>err
  rc=$?
  printf '* Error : file "/dev/stdin" is too large\n' >exp.err
  expect "2147483648 letters" 1 none.txt exp.err
fi

# A seed of weight 32 (sixteen '#') cannot be keyed; one of weight 30 would
# need an index of several gigabytes. Both end with a message and status 1.
for p in '################' '###############'; do
  run -p "$p" small.fa
  problems=()
  [ $rc -eq 1 ] || problems+=("exit status $rc")
  [ -s out ] && problems+=("results written")
  grep -q -e '^\* Error' -e '^\*\* ERROR' -e '^\* Allocation Error' err ||
    problems+=("no message: $(head -c 200 err)")
  grep -qi sanitizer err && problems+=("sanitizer report")
  verdict "seed of weight $((2 * ${#p}))" "${problems[@]}"
done

# A file name longer than the 16384-character name buffer.
long=$(printf './%.0s' $(seq 8200))small.fa
run "$long"
problems=()
[ $rc -eq 1 ] || problems+=("exit status $rc")
[ -s out ] && problems+=("results written")
grep -q '^\*\* ERROR:' err || problems+=("no argument error: $(head -c 200 err)")
grep -qi sanitizer err && problems+=("sanitizer report")
verdict "file name of ${#long} characters" "${problems[@]}"

finish
