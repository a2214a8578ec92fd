#!/usr/bin/env bash
# Broken and hostile input files: each case has its exact message and exit
# status, and a refused file never leaves results behind.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt

# Files without a single letter.
: >empty.fa
run empty.fa
printf '* Error : empty file "empty.fa"\n' >exp.err
expect "empty file" 1 none.txt exp.err

printf '>a\n>b  x\n#c\n:d' >headers.fa
run headers.fa
printf '* Error : empty file "headers.fa"\n' >exp.err
expect "headers only" 1 none.txt exp.err

# NUL bytes, and the start of an executable: the first byte past blanks
# starts neither format, so the file is refused at once, without a warning
# per byte value.
printf '\0\0\0\n\0' >nul.fa
run nul.fa
printf '* Error : file "nul.fa" is neither FASTA nor FASTQ\n' >exp.err
expect "NUL bytes only" 1 none.txt exp.err

printf '\177ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0>\0\1\0\0\0' >prog.bin
run prog.bin
printf '* Error : file "prog.bin" is neither FASTA nor FASTQ\n' >exp.err
expect "binary program" 1 none.txt exp.err

# NUL bytes after a header: one warning for the byte value, then nothing
# is left.
printf '>a\n\0\0\0\n\0' >nul_chunk.fa
run nul_chunk.fa
{
  printf '* Warning : file "nul_chunk.fa" : invalid character '"'"'\0'"'"' ("0x 0") on line 2, column 1 (ignored and not reported anymore on this file)\n'
  printf '* Error : empty file "nul_chunk.fa"\n'
} >exp.err
expect "NUL bytes after a header" 1 none.txt exp.err

# Carriage returns count as line ends of their own: the '>' of the third
# line is reported on line 5.
printf '>a\r\nACGT\r\nAC>GT\r\n' >crlf_bad.fa
run crlf_bad.fa
printf "* Error : file \"crlf_bad.fa\" : invalid header char '>' on line 5, column 3\n" >exp.err
expect "CRLF line numbers" 1 none.txt exp.err

# A directory given as the input file.
mkdir dir.fa
run dir.fa
arg_error "Can't open file \"dir.fa\"" ": Is a directory" >exp.err
expect "directory as input" 1 none.txt exp.err

# A file that does not exist, and one that cannot be read.
run missing.fa
arg_error "Can't open file \"missing.fa\"" ": No such file or directory" >exp.err
expect "missing file" 1 none.txt exp.err

printf '>a\nACGTACGTACGTACGTACGT\n' >locked.fa
chmod 000 locked.fa
if [ "$(id -u)" -ne 0 ]; then
  run locked.fa
elif command -v setpriv >/dev/null; then
  # root reads everything: drop to nobody for this case
  cp "$kelp" ./kelp-copy && chmod 755 ./kelp-copy
  timeout 300 setpriv --reuid=65534 --regid=65534 --clear-groups ./kelp-copy locked.fa </dev/null >out 2>err
  rc=$?
else
  rc=skip
fi
if [ "$rc" = skip ]; then
  echo "skip unreadable file (root without setpriv)"
else
  arg_error "Can't open file \"locked.fa\"" ": Permission denied" >exp.err
  expect "unreadable file" 1 none.txt exp.err
fi
chmod 644 locked.fa

# Files that must read exactly like a clean file: same results.
python3 "$data/hostile_genseq.py" gen >/dev/null
cp gen/self.fa clean.fa
run -d 2 clean.fa
cp out clean.out
# the comparisons below mean something only if there are results
[ $rc -eq 0 ] && [ "$(grep -vc '^#' clean.out)" -ge 1 ]
verdict "clean file" $([ $? -eq 0 ] || echo "rc=$rc, no alignment found")

# CRLF line ends throughout, plus a junk byte on the third line.
sed -e 's/$/\r/' -e '3s/^/*/' clean.fa >crlf.fa
run -d 2 crlf.fa
{
  printf "* Warning : file \"crlf.fa\" : invalid character '*' (\"0x2A\") on line 5, column 1 (ignored and not reported anymore on this file)\n"
} >exp.warn
head -c "$(wc -c <exp.warn)" err >err.head
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc")
cmp -s clean.out out || problems+=("results differ from the LF file")
cmp -s exp.warn err.head || { problems+=("warning differs"); show warning exp.warn err.head; }
verdict "CRLF file" "${problems[@]}"

# NUL and bytes above 127 inside sequence lines are dropped with a warning.
insert_line4() {
  python3 -c 'import sys; l = open("clean.fa", "rb").read().split(b"\n"); l[3] = eval(sys.argv[1]) + l[3]; sys.stdout.buffer.write(b"\n".join(l))' "$1"
}
insert_line4 'b"AC\0GT\xff\x80"' >junk.fa
insert_line4 'b"ACGT"' >junk_clean.fa
run -d 2 junk_clean.fa
cp out junk_clean.out
run -d 2 junk.fa
{
  printf "* Warning : file \"junk.fa\" : invalid character '\0' (\"0x 0\") on line 4, column 3 (ignored and not reported anymore on this file)\n"
  printf "* Warning : file \"junk.fa\" : invalid character '\377' (\"0xFF\") on line 4, column 6 (ignored and not reported anymore on this file)\n"
  printf "* Warning : file \"junk.fa\" : invalid character '\200' (\"0x80\") on line 4, column 7 (ignored and not reported anymore on this file)\n"
} >exp.warn
head -c "$(wc -c <exp.warn)" err >err.head
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc")
cmp -s exp.warn err.head || { problems+=("warnings differ"); show warnings exp.warn err.head; }
cmp -s junk_clean.out out || problems+=("results differ from the file without them")
verdict "junk bytes in a sequence" "${problems[@]}"

# A header line of one megabyte: the name keeps its first 1024 characters.
long=$(head -c 1048576 /dev/zero | tr '\0' n)
{ printf '>%s tail\n' "$long"; tail -n +2 clean.fa; } >longname.fa
{ printf '>%s\n' "${long:0:1024}"; tail -n +2 clean.fa; } >name1024.fa
run -d 2 name1024.fa
cp out name1024.out
run -d 2 longname.fa
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc")
cmp -s name1024.out out || problems+=("results differ from the 1024-character name")
grep -q "^${long:0:1024}	" out || problems+=("name not found in the results")
verdict "one-megabyte header" "${problems[@]}"

# A stream that can be read only once (a pipe given by its name) is read
# like the file: the reader never goes back.
run -d 2 clean.fa
cp out clean.out
cat clean.fa | timeout 300 "$kelp" -d 2 /dev/stdin >out 2>err
rc=$?
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc")
cmp -s clean.out out || problems+=("results differ from the file's")
verdict "pipe as input" "${problems[@]}"

finish
