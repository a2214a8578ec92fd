#!/usr/bin/env bash
# Form 10 (UCSC chains) and its net on pairs with known chains
# (data/chain_plant.py), read by an independent reader of the format
# (data/chain_reader.py) against the columns of form 7 of the same run.
source "$(dirname "$0")/lib.bash" "$1"
py=$(command -v python3 || echo /usr/bin/python3)
reader=("$py" "$DATA/chain_reader.py")
"$py" "$DATA/chain_plant.py" . || exit 1
# E <= 1e-10 keeps the planted homologies and nothing of chance.
run() {  # FILE ARGS...
  local file=$1
  shift
  "$KELP" -q -E 1e-10 "$@" query.fa subject.fa </dev/null >"$file" 2>"$file.err" ||
    { echo "kelp $* failed: $(tail -n 3 "$file.err")"; exit 1; }
}
run maf -d 7
run chains -d 10
run net -d 10 --net

# pair:strand pair:strand count; the lift case's pieces chain as they fall.
common=("s_colinear:+ q_colinear:+ 1" "s_inversion:+ q_inversion:+ 1"
        "s_inversion:+ q_inversion:- 1" "s_transloc:+ q_transloc:+ 2"
        "s_lift:+ q_lift:+ *" "s_lift:+ q_lift:- *")
begin_case "two colinear pieces: one chain; an inversion: one chain each strand; a translocation: two chains"
"${reader[@]}" expect chains "${common[@]}" "s_dup:+ q_dup:+ 2" >check.out ||
  _lib_problems+=("$(cat check.out)")
end_case

begin_case "each chain is alignments of form 7: runs as blocks, colinear, score less the gap costs"
"${reader[@]}" members chains maf 5 >check.out || _lib_problems+=("$(cat check.out)")
end_case

begin_case "the net: the duplicated region in one chain, each subject letter in one block at most"
"${reader[@]}" expect net "${common[@]}" "s_dup:+ q_dup:+ 1" >check.out ||
  _lib_problems+=("$(cat check.out)")
"${reader[@]}" runs net maf --net >check.out || _lib_problems+=("$(cat check.out)")
# The closer copy of the duplicated region wins it.
grep -q '^chain [0-9]* s_dup 1300 + 29[0-9] 10[0-9][0-9] q_dup 4299 + 19[0-9] ' net ||
  _lib_problems+=("dup: $(grep s_dup net)")
end_case

begin_case "the net cuts the inverted piece to the room the colinear chain leaves it"
# Without the net the '-' chain overlaps the '+' one on the subject.
"${reader[@]}" runs chains maf --net >check.out && _lib_problems+=("chains: no overlap found")
grep -q 's_inversion letters' check.out || _lib_problems+=("chains: $(cat check.out)")
end_case

begin_case "intervals lifted through the net land on the planted and aligned letters"
"${reader[@]}" lift net maf intervals.bed --truth truth.tsv >check.out ||
  _lib_problems+=("$(cat check.out)")
end_case

# The chains do not depend on the thread count nor on the sort order.
begin_case "same bytes at -P 1, 2 and 7 and with sort codes 0, 40 and 55"
for args in "-P 1" "-P 2" "-P 7" "-s 0" "-s 40" "-s 55"; do
  # shellcheck disable=SC2086
  run again -d 10 $args
  cmp -s again chains || _lib_problems+=("-d 10 $args")
  # shellcheck disable=SC2086
  run again -d 10 --net $args
  cmp -s again net || _lib_problems+=("--net $args")
done
end_case

begin_case "-O 1: the first alignment of the list alone, its score and runs"
run one -d 10 -O 1
run one7 -d 7 -O 1
"${reader[@]}" members one one7 5 >check.out || _lib_problems+=("$(cat check.out)")
[ "$(grep -c '^chain ' one)" = 1 ] || _lib_problems+=("$(grep -c '^chain ' one) chains")
end_case

begin_case "--net on a range of query chunks says it decides among them only"
kelp_run -d 10 --net -S 1-2 -E 1e-10 query.fa subject.fa
expect_status 0
expect_stderr_has '* Warning : "--net keeps the best chain of each subject region among the selected chunks only : range runs do not add up to one run over every chunk"'
end_case

finish
