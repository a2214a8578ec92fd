#!/usr/bin/env bash
# -o on a regular file: the results replace the file only once they are
# complete. A run stopped by a signal (while it searches, or while it writes
# a large form 1), a failed run and a run into a full file system leave the
# previous file byte for byte and no temporary file behind; concurrent runs
# leave one complete result; the file keeps its mode and its links.
source "$(dirname "$0")/lib.bash" "$1"
# Background jobs of a script ignore SIGINT unless job control is on, and
# kelp keeps an ignored signal ignored (as under nohup).
set -m

python3 - <<'EOF'
# 1 Mb of seeded random letters: one long self alignment whose form 1 text
# (5 MB) takes long enough to write to be interrupted.
state = 12345
def letters(n):
    global state
    out = []
    for _ in range(n):
        state = state * 48271 % 2147483647
        out.append("ACGT"[state % 4])
    return "".join(out)
s = letters(1000000)
with open("big.fa", "w") as f:
    f.write(">big\n" + "\n".join(s[i:i + 80] for i in range(0, len(s), 80)) + "\n")
EOF
cp "$DATA/summary_q.fa" q.fa
cp "$DATA/summary_s.fa" s.fa
printf 'previous results\n' >previous.txt

# Only the expected names: no temporary file left.
listing_is() {
  local got
  got=$(ls -A | grep -v '^\.lib$' | sort | tr '\n' ' ')
  [ "$got" = "$1" ] || _lib_problems+=("folder holds: $got")
}

# interrupt SIGNAL WHEN: starts a form 1 run into prev.txt and sends SIGNAL
# once it searches (WHEN = search: progress dots, nothing written yet) or
# once it writes (WHEN = write: the temporary file has grown).
interrupt() {
  cp previous.txt prev.txt
  "$KELP" -d 1 -o prev.txt big.fa big.fa </dev/null >.lib/out 2>.lib/err &
  local pid=$! sent=no tmp n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt 6000 ]; do
    tmp=$(ls prev.txt.* 2>/dev/null | head -n 1)
    if [ -n "$tmp" ]; then
      if [ "$2" = search ] && grep -q '\.\.' .lib/err && [ ! -s "$tmp" ]; then break; fi
      if [ "$2" = write ] && [ -s "$tmp" ]; then break; fi
    fi
    n=$((n + 1))
    sleep 0.005
  done
  kill -s "$1" "$pid" 2>/dev/null && sent=yes
  wait "$pid"
  _lib_status=$?
  [ $sent = yes ]
}

# interrupt_run SIGNAL WHEN: interrupt, again when the run ended before the
# signal could land (on a loaded machine the 5 MB write can pass between two
# polls); a run that completes says nothing about an interrupted one.
interrupt_run() {
  local try
  for try in 1 2 3 4 5; do
    interrupt "$1" "$2" && return
  done
  _lib_problems+=("the run ended before the signal, 5 times")
}

for sig in INT:2 TERM:15 HUP:1; do
  begin_case "SIG${sig%:*} while searching: exit 128+${sig#*:}, previous file kept"
  interrupt_run "${sig%:*}" search
  expect_status $((128 + ${sig#*:}))
  cmp -s prev.txt previous.txt || _lib_problems+=("prev.txt changed")
  listing_is "big.fa prev.txt previous.txt q.fa s.fa "
  end_case
done

begin_case "SIGTERM while writing a large form 1: previous file kept"
interrupt_run TERM write
expect_status 143
cmp -s prev.txt previous.txt || _lib_problems+=("prev.txt changed")
listing_is "big.fa prev.txt previous.txt q.fa s.fa "
end_case

begin_case "a run that fails after -o leaves the previous file"
: >empty.fa
cp previous.txt prev.txt
kelp_run -d 2 -o prev.txt q.fa empty.fa
expect_status 1
printf '* Error : empty file "empty.fa"\n' | expect_stderr_ends
cmp -s prev.txt previous.txt || _lib_problems+=("prev.txt changed")
listing_is "big.fa empty.fa prev.txt previous.txt q.fa s.fa "
rm empty.fa
end_case

begin_case "a complete run replaces the file, which keeps its mode"
kelp_run -d 2 q.fa s.fa
cp .lib/out expected.txt
cp previous.txt prev.txt
chmod 640 prev.txt
kelp_run -d 2 -o prev.txt q.fa s.fa
expect_status 0
expect_stdout </dev/null
cmp -s prev.txt expected.txt || _lib_problems+=("prev.txt is not the results")
[ "$(stat -c %a prev.txt)" = 640 ] || _lib_problems+=("mode $(stat -c %a prev.txt)")
end_case

begin_case "a new file gets the mode the umask gives"
(umask 027 && "$KELP" -d 2 -o new.txt q.fa s.fa </dev/null >/dev/null 2>&1)
[ "$(stat -c %a new.txt)" = 640 ] || _lib_problems+=("mode $(stat -c %a new.txt)")
cmp -s new.txt expected.txt || _lib_problems+=("new.txt is not the results")
rm -f new.txt
end_case

begin_case "a file named by two -o holds the results; a read-only one is refused"
kelp_run -d 2 -o twice.txt -o first.txt --output twice.txt q.fa s.fa
expect_status 0
cmp -s twice.txt expected.txt || _lib_problems+=("twice.txt is not the results")
[ -e first.txt ] && _lib_problems+=("first.txt was created")
cp previous.txt locked.txt
chmod 444 locked.txt
if ! [ -w locked.txt ]; then
  kelp_run -d 2 -o locked.txt q.fa s.fa
  expect_status 1
  arg_error_text 'Can'"'"'t create file "locked.txt"' ': Permission denied' | expect_stderr
  cmp -s locked.txt previous.txt || _lib_problems+=("locked.txt changed")
fi
rm -f twice.txt first.txt locked.txt
end_case

begin_case "-o through a symbolic link writes the file it names"
mkdir -p real
cp previous.txt real/target.txt
ln -s real/target.txt link.txt
kelp_run -d 2 -o link.txt q.fa s.fa
expect_status 0
[ -L link.txt ] || _lib_problems+=("link.txt is no longer a link")
cmp -s real/target.txt expected.txt || _lib_problems+=("the linked file is not the results")
[ "$(ls -A real | tr '\n' ' ')" = "target.txt " ] || _lib_problems+=("real/ holds: $(ls -A real)")
rm -rf real link.txt
end_case

begin_case "concurrent runs on one -o leave one complete result"
kelp_run -d 3 q.fa s.fa
cp .lib/out light.txt
for i in 1 2 3 4; do
  "$KELP" -d 2 -o same.txt q.fa s.fa </dev/null >/dev/null 2>&1 &
  "$KELP" -d 3 -o same.txt q.fa s.fa </dev/null >/dev/null 2>&1 &
done
wait
cmp -s same.txt expected.txt || cmp -s same.txt light.txt || _lib_problems+=("same.txt is a mixture")
listing_is "big.fa expected.txt light.txt prev.txt previous.txt q.fa s.fa same.txt "
end_case

begin_case "-o on a pipe and on /dev/null is written directly"
mkfifo pipe
cat pipe >piped.txt &
kelp_run -d 2 -o pipe q.fa s.fa
wait
expect_status 0
cmp -s piped.txt expected.txt || _lib_problems+=("the pipe did not carry the results")
kelp_run -d 2 -o /dev/null q.fa s.fa
expect_status 0
rm -f pipe piped.txt
end_case

finish
