# Shared helpers of the whole-program tests; source it from a script that
# CTest runs as `bash <script> <path-to-kelp>`:
#
#   source "$(dirname "$0")/lib.bash" "$1"
#
# After sourcing:
#   $KELP   absolute path of the binary under test
#   $DATA   absolute path of tests/e2e/data (the fixtures)
#   the working directory is a fresh temporary folder, removed at exit, so
#   files a case writes get short names that appear as such in messages.
#
# Functions:
#   kelp_run ARGS...        run kelp (standard input closed); its standard
#                           output, standard error and exit status are kept
#                           for the checks below
#   begin_case NAME         start a case; the checks report under NAME
#   expect_status N         the exit status was N
#   expect_stdout [FILE]    standard output is exactly FILE's bytes
#   expect_stderr [FILE]    standard error is exactly FILE's bytes
#   expect_stderr_starts [FILE]  standard error begins with FILE's bytes
#   expect_stderr_ends [FILE]    standard error ends with FILE's bytes
#   expect_stderr_has TEXT  standard error holds TEXT (fixed string)
#                           (without FILE, the expected bytes are read from
#                           standard input, e.g. a here-document or printf |)
#   record_run FILE ONE_STRAND ARGS...
#                           run kelp and write to FILE what must not depend
#                           on the thread count or schedule: exit status,
#                           standard output, the summary's counter lines and
#                           the -O messages (in order when ONE_STRAND is 1;
#                           with two strands their lines may interleave
#                           either way, so sorted); progress dots of other
#                           workers may land anywhere among them
#   end_case                print "ok NAME" or "FAIL NAME" with the reasons
#   usage_text              print the usage screen with every default value
#   arg_error_text MESSAGE [DETAIL]  print an argument error: "** ERROR:",
#                           two spaces and MESSAGE, the usage screen, then
#                           "** ERROR: " MESSAGE DETAIL as the last line
#   finish                  print the totals; exit status 1 if a case failed
set -u
# The checks are often the last command of a pipeline: run it in this shell
# so that their findings are kept.
shopt -s lastpipe
KELP=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DATA=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
_lib_tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$_lib_tmp" 2>/dev/null; rm -rf "$_lib_tmp"' EXIT
cd "$_lib_tmp" || exit 1
mkdir .lib
_lib_pass=0
_lib_fail=0
_lib_case=""
_lib_problems=()
_lib_status=0

kelp_run() {
  timeout 300 "$KELP" "$@" </dev/null >.lib/out 2>.lib/err
  _lib_status=$?
}

begin_case() {
  _lib_case=$1
  _lib_problems=()
}

_lib_expected() {
  if [ $# -ge 1 ]; then cp "$1" .lib/exp; else cat >.lib/exp; fi
}

_lib_differs() {
  _lib_problems+=("$1")
  echo "  -- $_lib_case: $1 (< expected, > actual, control bytes shown as ^X):"
  diff <(cat -v .lib/exp) <(cat -v "$2") | head -n 12
}

expect_status() {
  [ "$_lib_status" -eq "$1" ] || _lib_problems+=("exit status $_lib_status, expected $1")
}

expect_stdout() {
  _lib_expected "$@"
  cmp -s .lib/exp .lib/out || _lib_differs "stdout differs" .lib/out
}

expect_stderr() {
  _lib_expected "$@"
  cmp -s .lib/exp .lib/err || _lib_differs "stderr differs" .lib/err
}

expect_stderr_starts() {
  _lib_expected "$@"
  head -c "$(wc -c <.lib/exp)" .lib/err >.lib/part
  cmp -s .lib/exp .lib/part || _lib_differs "stderr starts differently" .lib/part
}

expect_stderr_ends() {
  _lib_expected "$@"
  tail -c "$(wc -c <.lib/exp)" .lib/err >.lib/part
  cmp -s .lib/exp .lib/part || _lib_differs "stderr ends differently" .lib/part
}

expect_stderr_has() {
  grep -qF -- "$1" .lib/err || _lib_problems+=("stderr lacks: $1")
}

record_run() {
  local file=$1 one=$2
  shift 2
  kelp_run "$@"
  {
    echo "status $_lib_status"
    cat .lib/out
    grep ' # ' .lib/err
    grep -o -e '\* Warning : "-O limit.*' -e 'the score threshold is now = [0-9]*' .lib/err |
      if [ "$one" = 1 ]; then cat; else sort; fi
  } >"$file"
}

end_case() {
  if [ ${#_lib_problems[@]} -eq 0 ]; then
    echo "ok   $_lib_case"
    _lib_pass=$((_lib_pass + 1))
  else
    echo "FAIL $_lib_case: ${_lib_problems[*]}"
    _lib_fail=$((_lib_fail + 1))
  fi
}

usage_text() { cat "$DATA/args_usage.txt"; }

arg_error_text() {
  printf '** ERROR:\n  %s\n' "$1"
  usage_text
  printf '** ERROR: %s%s\n' "$1" "${2:-}"
}

finish() {
  echo "$_lib_pass passed, $_lib_fail failed"
  [ "$_lib_fail" -eq 0 ]
}
