#!/usr/bin/env bash
# -o into a file system that fills up while the results are written: the
# run fails with the write error and the previous file stays as it was,
# with no temporary file beside it. Needs a small tmpfs (mounting takes
# root): skipped otherwise.
source "$(dirname "$0")/lib.bash" "$1"
mkdir full
if ! mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
  echo "skipped: cannot mount a tmpfs here"
  exit 77
fi
trap 'umount full; chmod -R u+rwx "$_lib_tmp" 2>/dev/null; rm -rf "$_lib_tmp"' EXIT

python3 - <<'EOF'
# 200 kb of seeded random letters against a copy: about 1 MB of form 1.
state = 777
out = []
for _ in range(200000):
    state = state * 48271 % 2147483647
    out.append("ACGT"[state % 4])
s = "".join(out)
for name in ("a.fa", "b.fa"):
    with open(name, "w") as f:
        f.write(">r\n" + "\n".join(s[i:i + 80] for i in range(0, len(s), 80)) + "\n")
EOF
printf 'previous results\n' >full/prev.txt
cp full/prev.txt previous.txt

begin_case "-o on a full file system: write error, previous file kept"
kelp_run -d 1 -o full/prev.txt a.fa b.fa
expect_status 1
printf '* Error : unable to write the results: No space left on device \n' | expect_stderr_ends
cmp -s full/prev.txt previous.txt || _lib_problems+=("prev.txt changed")
[ "$(ls -A full | tr '\n' ' ')" = "prev.txt " ] || _lib_problems+=("full/ holds: $(ls -A full)")
end_case

finish
