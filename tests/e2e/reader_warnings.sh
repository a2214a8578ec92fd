#!/usr/bin/env bash
# Skipped bytes: one warning per distinct byte value and file, at its first
# place, written before anything else of the run; the run goes on.
source "$(dirname "$0")/lib.bash" "$1"
seq=ACGTTGCAACGTAGCTAGCTAGGATCGATCGGATCGATTAGC

begin_case "each byte value once per file, both files"
printf '>q\n%s*\n*%s1\n' "$seq" "$seq" >q.fa
printf '>s\n\x7f%s\n%s*.\n' "$seq" "$seq" >s.fa
kelp_run -d 3 q.fa s.fa
expect_status 0
w() { printf '* Warning : file "%s" : invalid character '"'%s'"' ("0x%s") on line %s, column %s (ignored and not reported anymore on this file)\n' "$@"; }
{
  w q.fa '*' 2A 2 $((${#seq} + 1))
  w q.fa 1 31 3 $((${#seq} + 2))
  w s.fa $'\x7f' 7F 2 1
  w s.fa '*' 2A 3 $((${#seq} + 1))
  w s.fa . 2E 3 $((${#seq} + 2))
} | expect_stderr_starts
end_case

begin_case "bytes of 128 and above, and NUL, print as themselves"
printf '>q\nAC\x00GT\xe9%s\n' "$seq" >q.fa
kelp_run -d 3 q.fa
expect_status 0
{
  w q.fa $'\x01' ' 0' 2 3 | sed 's/\x01/\x00/'
  w q.fa $'\xe9' E9 2 6
} | expect_stderr_starts
end_case

finish
