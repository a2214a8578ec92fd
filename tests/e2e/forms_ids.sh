#!/usr/bin/env bash
# -N / --ids: every form names sequences by their identifier, the header up
# to its first blank. Forms 1, 2, 4 and 5 then equal their output without -N
# with each whole name (blanks read as '_') replaced by the identifier; the
# forms that already write identifiers do not change.
source "$(dirname "$0")/lib.bash" "$1"
q="$DATA/../../../examples/query.fa"
s="$DATA/../../../examples/subject.fa"
to_ids='s/query_contig_example_query,_two_planted_regions/query_contig/g
s/subject_a_holds_region_1,_forward/subject_a/g
s/subject_b_holds_region_2,_reverse-complemented/subject_b/g'
for d in 1 2 4 5 6 7 8 9; do
  for opt in -N --ids; do
    begin_case "-d $d $opt"
    kelp_run -q -d $d "$q" "$s"
    if [ $d -le 5 ]; then
      grep -q '_holds\|_example' .lib/out || _lib_problems+=("no whole name without -N")
      sed "$to_ids" .lib/out >ids.out
    else
      cp .lib/out ids.out
    fi
    kelp_run -q -d $d $opt "$q" "$s"
    expect_status 0
    expect_stdout ids.out
    grep -q '_holds\|_example' .lib/out && _lib_problems+=("a whole name is left")
    end_case
  done
done
finish
