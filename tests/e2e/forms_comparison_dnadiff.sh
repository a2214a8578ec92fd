#!/usr/bin/env bash
# MUMmer's dnadiff, a peer's comparison report, on the planted pair of
# forms_comparison: its aligned bases, 1-to-1 identity, SNPs, indel bases,
# relocations, inversions and translocations are those of -d 12 (dnadiff
# takes the second file as its reference, so its columns come swapped).
source "$(dirname "$0")/lib.bash" "$1"
if ! command -v dnadiff >/dev/null 2>&1; then
  echo "SKIP: dnadiff (mummer) is not installed"; exit 77
fi
py=$(command -v python3 || echo /usr/bin/python3)
"$py" "$DATA/comparison_plant.py" . || exit 1

begin_case "dnadiff's figures are the report's"
kelp_run -q -d 12 -E 1e-5 first.fa second.fa
expect_status 0
cp .lib/out kelp.txt
dnadiff -p dd second.fa first.fa >dd.log 2>&1 || _lib_problems+=("dnadiff failed: $(tail -n 2 dd.log)")
# name, then the value for the first file and for the second file.
ours() { awk -F '\t' -v k="$1" '$1 == k { print $2, $3 }' kelp.txt; }
theirs() {  # report key, occurrence; [QRY] (the first file) then [REF]
  awk -v k="$1" -v n="${2:-1}" '$1 == k && ++seen == n { print $3, $2 }' dd.report | sed 's/([^)]*)//g'
}
for pair in "aligned_letters AlignedBases" "relocations Relocations" "inversions Inversions" \
  "translocations Translocations"; do
  read -r key theirs_key <<<"$pair"
  [ -n "$(ours "$key")" ] && [ "$(ours "$key")" = "$(theirs "$theirs_key")" ] ||
    _lib_problems+=("$key: $(ours "$key") against dnadiff's $(theirs "$theirs_key")")
done
read -r identity _ <<<"$(ours average_identity)"
read -r dd_identity _ <<<"$(theirs AvgIdentity)"
[ "$identity" = "$dd_identity" ] || _lib_problems+=("identity $identity against $dd_identity")
read -r substitutions _ <<<"$(ours substitutions)"
read -r snps _ <<<"$(theirs TotalSNPs)"
[ "$substitutions" = "$snps" ] || _lib_problems+=("substitutions $substitutions against $snps")
read -r a b <<<"$(ours indel_letters)"
read -r indels _ <<<"$(theirs TotalIndels)"
[ $((a + b)) = "$indels" ] || _lib_problems+=("indel letters $a + $b against $indels")
end_case
finish
