# Shared steps of the whole-program cases on forms 5 to 8; source it from a
# script that CTest runs as `bash <script> <path-to-kelp>`:
#
#   source data/forms_text.bash "$1"
#
# After sourcing: $kelp, $py (a Python 3), $tmp (a temporary folder removed
# at exit) and the functions
#   skip TEXT             report the case as skipped to CTest (status 77)
#   need_module MODULE    skip unless Debian's python3 imports MODULE
#   need_command NAME     skip unless NAME is on the PATH
#   plant [N]             write $tmp/query.fa and $tmp/subject.fa (with N letters)
#   forms F...            run kelp -d F on the two files into $tmp/outF, for each
#                         F; any failure or realignment warning ends the case
set -u
kelp=$1
py=$(command -v python3 || echo /usr/bin/python3)
sys_py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

skip() { echo "SKIP: $*"; exit 77; }
need_module() {
  "$sys_py" -c "import $1" 2>/dev/null || skip "$sys_py cannot import $1 (Debian package $2)"
}
need_command() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"; }
plant() { "$py" data/forms_text_plant.py gen "$tmp" "$@" || exit 1; }
forms() {
  local f
  for f in "$@"; do
    "$kelp" -d "$f" "$tmp/query.fa" "$tmp/subject.fa" >"$tmp/out$f" 2>"$tmp/err$f" || {
      echo "kelp -d $f failed"; cat "$tmp/err$f"; exit 1; }
    if grep -q '_SG_' "$tmp/err$f"; then
      echo "kelp -d $f: realignment warnings:"; grep '_SG_' "$tmp/err$f"; exit 1
    fi
  done
}
check() { "$py" data/forms_text_plant.py "$@"; }
