#!/usr/bin/env bash
# Limits a user can reach: a chunk past 2147483647 letters, seeds too
# heavy to key, a file name longer than its buffer. Each is
# refused with a message before memory runs out, never with a crash.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt
printf '>a\nACGTTGCATGCAAGTCCGATAGGCTTAACGGT\n' >small.fa

# A chunk of 2147483648 letters after a small one, streamed through a
# pipe: no 2 GB file is needed, and the chunk is refused before anything
# is stored, naming the line of its header. Reading 2 GB takes a sanitizer
# build close to a minute, so only the plain build does it.
if grep -q -a -e __asan_init -e __tsan_init "$kelp"; then
  echo "skip 2147483648 letters (sanitizer build)"
else
  { printf '>small\nACGT\n>big\n'; head -c 2147483648 /dev/zero | tr '\0' A; } |
    timeout 600 "$kelp" /dev/stdin >out 2>err
  rc=$?
  printf '* Error : file "/dev/stdin" : chunk on line 3 is too large (more than 2147483647 letters)\n' >exp.err
  expect "chunk of 2147483648 letters" 1 none.txt exp.err
fi

# Keys are 32-bit words: a seed of weight 34 (seventeen '#') cannot be
# keyed and ends with a message and status 1. Seeds of 30 and 32 bits are
# keyed with more groups on a short chunk (their key's low bits in a byte)
# and run within a small index.
for p in '#################' '################' '###############'; do
  run -p "$p" small.fa
  problems=()
  if [ ${#p} = 17 ]; then
    [ $rc -eq 1 ] || problems+=("exit status $rc")
    [ -s out ] && problems+=("results written")
    grep -q -e '^\* Error' -e '^\*\* ERROR' -e '^\* Allocation Error' err ||
      problems+=("no message: $(head -c 200 err)")
  else
    [ $rc -eq 0 ] || problems+=("exit status $rc: $(head -c 200 err)")
  fi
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

# No thread can be started (a process limit of one task): the run stops
# with the thread message and writes no result. With a little more room
# the chaining threads are the ones refused: the run then either fails the
# same way or, if the limit happens to allow them all, completes.
python3 "$data/hostile_genseq.py" gen >/dev/null
cp gen/self.fa self.fa
cp "$kelp" ./kelp-copy && chmod 755 ./kelp-copy && chmod 777 . && chmod 644 self.fa
limited() {
  if [ "$(id -u)" -eq 0 ]; then
    # root is not held by process limits: run as nobody
    timeout 300 setpriv --reuid=65534 --regid=65534 --clear-groups prlimit --nproc="$1" ./kelp-copy -d 2 self.fa
  else
    timeout 300 prlimit --nproc="$1" ./kelp-copy -d 2 self.fa
  fi </dev/null >out 2>err
  rc=$?
}
printf 'ERROR :  cant create thread\nplease use mono-threaded kelp\n' >exp.end
if command -v prlimit >/dev/null && { [ "$(id -u)" -ne 0 ] || command -v setpriv >/dev/null; }; then
  limited 1
  expect_end "no thread allowed" 1 exp.end
  run -d 2 self.fa
  cp out full.out
  limited 3
  if [ $rc -eq 0 ]; then
    cmp -s full.out out
    verdict "few threads allowed (completed)" $([ $? -eq 0 ] || echo "results differ from an unlimited run")
  else
    expect_end "few threads allowed (refused)" 1 exp.end
  fi
else
  echo "skip thread limits (no prlimit or setpriv)"
fi

finish
