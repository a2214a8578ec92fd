# Shared by the hostile_*.sh whole-program cases (sourced, not run).
# Each case runs kelp in a fresh temporary folder (the working directory)
# and compares exit status, standard output and standard error with the
# exact bytes the case expects.
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'chmod -R u+rwx "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
pass=0
fail=0

# The usage screen with every default in force.
usage() { cat "$data/args_usage.txt"; }
# An argument error: its message, the usage screen, the message once more
# with DETAIL (accepted values, the system's reason).
arg_error() {
  printf '** ERROR:\n  %s\n' "$1"
  usage
  printf '** ERROR: %s%s\n' "$1" "${2:-}"
}

# run ARGS...: runs kelp (no standard input) into out/err/rc. A run that
# does not end within five minutes is a hang and counts as exit status 124.
run() {
  timeout 300 "$kelp" "$@" </dev/null >out 2>err
  rc=$?
}

# verdict NAME PROBLEMS...: one line per case.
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

show() {
  echo "  -- $1 (expected, then actual):"
  od -c "$2" | head -n 8
  echo "  --"
  od -c "$3" | head -n 8
}

# expect NAME STATUS STDOUT STDERR: compares the last run with the expected
# status and the files holding the exact expected streams.
expect() {
  local name=$1 status=$2 problems=()
  [ "$rc" -eq "$status" ] || problems+=("exit status $rc, expected $status")
  cmp -s "$3" out || { problems+=("stdout differs"); show stdout "$3" out; }
  cmp -s "$4" err || { problems+=("stderr differs"); show stderr "$4" err; }
  verdict "$name" "${problems[@]}"
}

# expect_end NAME STATUS STDERR_END: the run wrote nothing on standard
# output and its standard error ends with the given bytes.
expect_end() {
  local name=$1 status=$2 problems=()
  [ "$rc" -eq "$status" ] || problems+=("exit status $rc, expected $status")
  [ -s out ] && problems+=("results written: $(head -c 200 out)")
  local n
  n=$(wc -c <"$3")
  tail -c "$n" err >err.end
  cmp -s "$3" err.end || { problems+=("stderr does not end as expected"); show "stderr end" "$3" err.end; }
  verdict "$name" "${problems[@]}"
}

finish() {
  echo "$pass passed, $fail failed"
  [ $fail -eq 0 ]
}
