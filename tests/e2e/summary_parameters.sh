#!/usr/bin/env bash
# The parameters block of the run summary: file lines in their one-file,
# two-file and selected-chunk forms, seeds, costs, the A/C/G/T matrix in
# force at the end of the run, gap and x-drop costs, rates, threads.
source "$(dirname "$0")/lib.bash" "$1"
source "$DATA/summary_lib.bash"

rule=-------------------------------------------------------------------------------
# The default of -P: the cores this process may run on, at most 64.
threads=$(python3 -c 'import os; print(min(64, len(os.sched_getaffinity(0))))')
defaults() {
  cat <<'TXT'
* Parameters
  seed[0]: pattern = "###-#@-##@##", weight = 18 bits, span = 12 bases
  seed[1]: pattern = "###--#-#--#-###", weight = 18 bits, span = 15 bases
 original substitution costs (match,mismatch,transition,other) = 5,-4,-3,-4
	 5,-4,-3,-4
	-4, 5,-4,-3
	-3,-4, 5,-4
	-4,-3,-4, 5
  gap costs (open,extend) = -16,-4
  x-drop cost = 25
  mutation rate = 25%
  indels rate = 8%
  tolerance  = 5%
  -O limit reached = no
TXT
  echo "  threads = $threads"
  echo "  threads at work = at most N at once (N started)"
  echo "  memory budget = M MiB (machine)"
}

matrix_lines() { params_block | sed -n '/original/,/gap costs/p'; }

begin_case "one file, every chunk: overall size, no empty line"
kelp_run -d 3 q.fa
expect_status 0
{
  echo "$rule"
  echo '  DNA file : "q.fa", 3 chunk(s), (overall size : 240 bp, GC: 50.00%)'
  defaults
} | expect_block params_block
end_case

begin_case "one file, chunk 3 selected"
kelp_run -d 3 -S 3 q.fa
expect_status 0
{
  echo "$rule"
  echo '  DNA file : "q.fa", 3 chunk(s), selected chunk: 3 (size : 40 bp, GC: 50.00%)'
  defaults
} | expect_block params_block
end_case

begin_case "two files, chunk 2 of the first selected"
kelp_run -d 3 -S 2 q.fa s.fa
expect_status 0
{
  echo "$rule"
  echo '  first DNA file : "q.fa", 3 chunk(s), selected chunk: 2 (size : 80 bp, GC: 50.00%)'
  echo '  second DNA file : "s.fa"  2 chunk(s), (overall size : 240 bp,  GC: 54.17%)'
  echo
  defaults
} | expect_block params_block
end_case

begin_case "two files, every chunk; GC of each file"
kelp_run -d 3 s.fa q.fa
expect_status 0
{
  echo "$rule"
  echo '  first DNA file : "s.fa", 2 chunk(s), (overall size : 240 bp, GC: 54.17%)'
  echo '  second DNA file : "q.fa"  3 chunk(s), (overall size : 240 bp,  GC: 50.00%)'
  echo
  defaults
} | expect_block params_block
end_case

# Seeds in span order with jokers normalised; the four costs as given, the
# matrix filled from them (unchanged on this composition); gaps made
# negative with a warning; the thread count and the memory budget as given.
begin_case "seeds, costs, gaps, x-drop and rates as set"
kelp_run -d 3 -p '##@##_#,###x##' -C 4,-5,-2,-6 -G 20,-3 -X 40 -m 10 -i 5 -a 2 --threads 2 --memory 1.5G q.fa
expect_status 0
{
  echo "$rule"
  echo '  DNA file : "q.fa", 3 chunk(s), (overall size : 240 bp, GC: 50.00%)'
  cat <<'TXT'
* Parameters
  seed[0]: pattern = "###-##", weight = 10 bits, span = 6 bases
  seed[1]: pattern = "##@##-#", weight = 11 bits, span = 7 bases
 original substitution costs (match,mismatch,transition,other) = 4,-5,-2,-6
	 4,-5,-2,-5
	-5, 4,-5,-2
	-2,-5, 4,-5
	-5,-2,-5, 4
  gap costs (open,extend) = -20,-3
  x-drop cost = 40
  mutation rate = 10%
  indels rate = 5%
  tolerance  = 2%
  -O limit reached = no
  threads = 2
  threads at work = at most N at once (N started)
  memory budget = 1536 MiB (--memory)
TXT
} | expect_block params_block
printf '* Warning : "gaps costs are converted into negative values" \n' | expect_stderr_starts
end_case

# Sixteen values: rows are the first file's base, columns the second's,
# and the composition adjustment is skipped.
begin_case "a full matrix is shown as given"
kelp_run -d 3 -C 7,-1,-2,-3,-4,8,-5,-6,-7,-8,9,-10,-11,-12,-13,10 q.fa s.fa
expect_status 0
expect_block matrix_lines <<'TXT'
 original substitution costs (match,mismatch,transition,other) = 7,-1,-2,-3
	 7,-1,-2,-3
	-4, 8,-5,-6
	-7,-8, 9,-10
	-11,-12,-13,10
  gap costs (open,extend) = -16,-4
TXT
end_case

# Base frequencies 0.4, 0.1, 0.1, 0.4 on both sides: every A/C/G/T score is
# scaled by |ln(p + 0.01) / ln(1/16)| (matches, then + 0.5) or its inverse
# (mismatches, then - 0.5), truncated: A/A p = 0.16, 5 x 0.639 + 0.5 -> 3;
# A/T p = 0.16, -4 x 1.565 - 0.5 -> -6; C/C p = 0.01, 5 x 1.411 + 0.5 -> 7;
# C/G p = 0.01, -4 x 0.709 - 0.5 -> -3 ... The costs line keeps the
# costs as given.
begin_case "matrix after the composition adjustment"
kelp_run -d 3 at.fa
expect_status 0
expect_block matrix_lines <<'TXT'
 original substitution costs (match,mismatch,transition,other) = 5,-4,-3,-4
	 3,-4,-3,-6
	-4, 7,-3,-3
	-3,-3, 7,-4
	-6,-3,-4, 3
  gap costs (open,extend) = -16,-4
TXT
printf '* Warning : "substitution matrix was modified due to sequences composition bias" \n' |
  expect_stderr_starts
end_case

finish
