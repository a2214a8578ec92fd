#!/usr/bin/env bash
# Files that are not DNA are refused before any result: a chunk whose
# letters are mostly outside A, C, G, T, U and N (a protein), and a file
# whose first byte past blanks starts neither FASTA nor FASTQ (a program,
# an image, a table). One message, exit status 1, nothing on standard
# output, no result file filled, whichever side the file is on.
source "$(dirname "$0")/lib.bash" "$1"
cp "$DATA/../../../examples/query.fa" q.fa
# A protein of 120 residues, in FASTA and FASTQ.
prot=MKVLAAGIVGLLLAWQPSEAQELTRLDNGAYKSQWTEFGHHILVMKKRRAAAAEEEKLLLPPIQFLIELLKEEKLAQWEERTRRLLIKKEMKQFFDGVLPPAWSVLKTHEWQNRQDG
printf '>sp|P1|TEST some protein\n%s\n%s\n' "${prot:0:60}" "${prot:60}" >prot.fa
gzip -c prot.fa >prot.fa.gz
{ head -n 4 q.fa; cat prot.fa; } >mixed.fa
printf '@p1\n%s\n+\n%s\n' "$prot" "$(printf '%*s' ${#prot} '' | tr ' ' I)" >prot.fq
printf '\211PNG\r\n\032\n\0\0\0\rIHDR' >image.png
cp "$KELP" program
printf 'position\tscore\n12\t0.5\n' >table.tsv
gzip -c image.png >image.png.gz
mixed_line=$(grep -n '^>sp' mixed.fa | cut -d: -f1)

# file | message after the file name
while IFS='|' read -r f message; do
  for side in first second; do
    begin_case "$f as the $side file"
    if [ $side = first ]; then kelp_run -d 2 -o res.txt "$f" q.fa; else kelp_run -d 2 -o res.txt q.fa "$f"; fi
    expect_status 1
    expect_stdout </dev/null
    printf '* Error : file "%s"%s\n' "$f" "$message" | expect_stderr
    [ -s res.txt ] && _lib_problems+=("res.txt holds results")
    end_case
  done
done <<EOT
prot.fa| : chunk on line 1 looks like protein, not DNA
prot.fa.gz| : chunk on line 1 looks like protein, not DNA
mixed.fa| : chunk on line $mixed_line looks like protein, not DNA
prot.fq| : chunk on line 1 looks like protein, not DNA
image.png| is neither FASTA nor FASTQ
image.png.gz| is neither FASTA nor FASTQ
program| is neither FASTA nor FASTQ
table.tsv| is neither FASTA nor FASTQ
EOT

begin_case "a protein on standard input is named -"
timeout 300 "$KELP" -d 2 q.fa - <prot.fa >.lib/out 2>.lib/err
_lib_status=$?
expect_status 1
expect_stdout </dev/null
printf '* Error : file "-" : chunk on line 1 looks like protein, not DNA\n' | expect_stderr
end_case

finish
