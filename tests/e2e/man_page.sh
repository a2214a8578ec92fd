#!/usr/bin/env bash
# The manual page: every option and every output form of the usage screen
# is described, groff renders it without a single warning, and the install
# step puts it under share/man/man1.
source "$(dirname "$0")/lib.bash" "$1"
page=$(cd "$DATA/../../.." && pwd)/man/kelp.1
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed"; exit 77
fi

begin_case "renders with no warning"
groff -man -Tutf8 -ww -z "$page" 2>render.err
[ -s render.err ] && _lib_problems+=("groff: $(head -n 5 render.err)")
end_case

kelp_run -h
usage_text >/dev/null
sed -n 's/^      \(-[A-Za-z]\) .*/\1/p' .lib/err >options
begin_case "every option of the usage screen, with its long form"
[ -s options ] || _lib_problems+=("no option read from the usage screen")
while read -r opt; do
  # ".BR \-X ", " \-\-long": the short form, then the long one.
  grep -q "^\.BR \\\\${opt} \", \" \\\\-\\\\-[A-Za-z]" "$page" ||
    _lib_problems+=("$opt")
done <options
end_case

sed -n 's/^      \(--[a-z-]*\) .*/\1/p' .lib/err >long_options
begin_case "every long-only option of the usage screen"
[ -s long_options ] || _lib_problems+=("no long-only option read from the usage screen")
while read -r opt; do
  # ".BR \-\-name" with its value, or ".B \-\-name" alone.
  grep -q "^\.BR\{0,1\} $(printf '%s' "$opt" | sed 's/-/\\\\-/g')\( \|\$\)" "$page" || _lib_problems+=("$opt")
done <long_options
end_case

# The forms are the numbered lines between "-d" and "-r" on the screen.
sed -n '/^      -d /,/^      -r /s/^ *\(-d <int> *\)\{0,1\}\([0-9]\{1,\}\) : .*/\2/p' .lib/err >forms
begin_case "every output form of the usage screen"
[ "$(wc -l <forms)" -ge 6 ] || _lib_problems+=("forms read from the usage screen: $(tr '\n' ' ' <forms)")
while read -r n; do
  grep -q "^\.B $n\$" "$page" || _lib_problems+=("form $n")
done <forms
end_case

# The build folder is the binary's own; install into a private prefix.
build=$(dirname "$KELP")
if [ -f "$build/cmake_install.cmake" ] && command -v cmake >/dev/null 2>&1; then
  begin_case "installed under share/man/man1"
  cmake --install "$build" --prefix "$PWD/prefix" >install.log 2>&1 ||
    _lib_problems+=("cmake --install failed: $(tail -n 3 install.log)")
  cmp -s "$page" prefix/share/man/man1/kelp.1 || _lib_problems+=("page not installed")
  end_case
fi
finish
