#!/usr/bin/env bash
# The Snakemake workflow run locally: a large pair split into shards,
# gathered byte for byte into the single run, in forms 2 to 5; many genomes
# pair by pair with their summary table; bad input stopping the workflow
# with the job and kelp's message, and a rerun resuming what failed; the
# SLURM profile in a dry run. Skipped without snakemake.
workflow=$(cd "$(dirname "$0")/../../workflow" && pwd)
source "$(dirname "$0")/lib.bash" "$1"
if ! command -v snakemake >/dev/null 2>&1; then
  echo "skipped: snakemake is not installed"
  exit 77
fi
python3 "$DATA/workflow_genseq.py" gen >/dev/null
q=gen/query.fa
s=gen/subject.fa

# smk DIR ARGS...: snakemake in DIR (its own results and state); what it
# writes (a dry run on standard output, the rest on standard error) in
# .lib/err.
smk() {
  local dir=$1
  shift
  (cd "$dir" && timeout 300 snakemake -s "$workflow/Snakefile" --cores 4 "$@" \
    </dev/null >"$_lib_tmp/.lib/err" 2>&1)
  _lib_status=$?
}

# setup DIR FORM [OPTIONS]: a folder with the large pair's config.
setup() {
  mkdir -p "$1"
  cat >"$1/config.yaml" <<EOF
kelp: $KELP
form: $2
options: "${3:-}"
threads: 1
large_pair:
  query: $PWD/$q
  subject: $PWD/$s
  shards: 4
EOF
}

for form in 2 3 4 5 9; do
  begin_case "-d $form: four shards gathered = one run over the pair"
  setup "f$form" "$form"
  smk "f$form" --configfile config.yaml
  expect_status 0
  # No -O in the options: the workflow gives the shards the largest.
  expect_stderr_has "large_pair: -O 2147483647 added to the options of the shards"
  "$KELP" -d "$form" "$q" "$s" </dev/null >single 2>/dev/null
  gathered=$(ls f$form/results/large/query_vs_subject.* 2>/dev/null)
  cmp -s "$gathered" single || _lib_problems+=("gathered ${gathered:-file missing} differs")
  end_case
done

begin_case "the shard plan: consecutive ranges over the twelve chunks"
printf 'shard\tfirst\tlast\tchunks\tletters\tlargest\tfile_chunks\n' >plan.head
head -n 1 f2/results/large/shards.tsv | cmp -s - plan.head || _lib_problems+=("plan header")
ranges=$(tail -n +2 f2/results/large/shards.tsv | cut -f2,3,7 | tr '\t\n' '- ')
[ "$ranges" = "1-3-12 4-5-12 6-9-12 10-12-12 " ] || _lib_problems+=("ranges $ranges")
end_case

begin_case "chunk sizes are read as kelp reads them, FASTA and FASTQ"
# letters before the first header, CR LF line ends, '#' and ':' headers, an
# empty chunk, characters that are not letters, a header as the last line
printf 'ACGTN\r\n>a x\r\nACGT-ACGTAC*\r\nacgtu\r\n>empty\r\n#b\nNNNNRYKM\n:c\n\n>d\n' >tricky.fa
gzip -c tricky.fa >tricky.fa.gz
for f in tricky.fa tricky.fa.gz; do
  sizes=$(python3 -c "import sys; sys.path.insert(0, '$workflow/scripts'); import kelpwf
print(kelpwf.chunk_sizes('$f'))")
  [ "$sizes" = "[15, 8]" ] || _lib_problems+=("$f: $sizes")
done
"$KELP" -d 3 -p '#' tricky.fa </dev/null 2>&1 >/dev/null | grep -q '"tricky.fa", 2 chunk(s)' ||
  _lib_problems+=("kelp does not count 2 chunks")
# FASTQ: multi-line records, quality lines starting with '@' and '+', a
# record without letters, CR LF line ends, blanks, an '@' name of letters
printf '\n@ACGT 1\r\nACGTN\r\nAC GT\r\n+\r\n@IIIIIII\r\n+\r\n@e\n\n+\n\n@r2\nacgu-\n+\n@@@@@\n' >tricky.fq
xz -c tricky.fq >tricky.fq.xz
for f in tricky.fq tricky.fq.xz; do
  sizes=$(python3 -c "import sys; sys.path.insert(0, '$workflow/scripts'); import kelpwf
print(kelpwf.chunk_sizes('$f'), kelpwf.genome_name('$f'))")
  [ "$sizes" = "[9, 4] tricky" ] || _lib_problems+=("$f: $sizes")
done
"$KELP" -d 3 -p '#' tricky.fq </dev/null 2>&1 >/dev/null | grep -q '"tricky.fq", 2 chunk(s)' ||
  _lib_problems+=("kelp does not count 2 FASTQ records")
end_case

begin_case "a shard that fails stops the workflow with kelp's message"
setup fail 2
# The test's own stand-in for one shard only: kelp itself, given a bad -X
# while the file fail.once exists (the binary stays the same for the rerun);
# its plan, which gives the job its memory, is left alone.
cat >kelp_failing <<EOF
#!/usr/bin/env bash
case " \$* " in *" --plan "*) ;; *" 4-5 "*) [ -e "$PWD/fail.once" ] && exec "$KELP" -X 500 "\$@" ;; esac
exec "$KELP" "\$@"
EOF
chmod +x kelp_failing
touch fail.once
smk fail --configfile config.yaml --config kelp="$PWD/kelp_failing"
[ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
expect_stderr_has "Error in rule shard:"
expect_stderr_has '"-X" is followed by an integer outside the range'
[ -e fail/results/large/query_vs_subject.blast.tsv ] && _lib_problems+=("a gathered file exists")
[ "$(ls fail/results/large/shards/*.blast.tsv 2>/dev/null | wc -l)" = 3 ] ||
  _lib_problems+=("the other shards are not kept: $(ls fail/results/large/shards)")
[ -s fail/results/logs/large/2.log ] || _lib_problems+=("no log of the failed shard")
end_case

begin_case "the rerun runs only the failed shard, then the gather"
rm fail.once
smk fail --configfile config.yaml --config kelp="$PWD/kelp_failing"
expect_status 0
reran=$(grep -c '^rule shard:' .lib/err)
[ "$reran" = 1 ] || _lib_problems+=("$reran shards run again")
"$KELP" -d 2 "$q" "$s" </dev/null >single 2>/dev/null
cmp -s fail/results/large/query_vs_subject.blast.tsv single || _lib_problems+=("gathered differs")
end_case

# Shards add up to one run only with -O at its largest: a smaller one,
# short or long form, is refused before any shard runs.
for limit in "-O 3" "--nbO 1000000" "-O 2147483646"; do
  begin_case "large pair with $limit: refused before any job"
  setup limit 3 "$limit"
  smk limit --configfile config.yaml
  [ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
  expect_stderr_has "large_pair: with -O ${limit#* } a shard may reach the limit where one run"
  expect_stderr_has "give -O 2147483647, or leave -O out and the workflow sets it"
  grep -q '^rule shard:' .lib/err && _lib_problems+=("a shard ran")
  [ -e limit/results ] && _lib_problems+=("results were made")
  end_case
done

begin_case "with -O 2147483647 the shards gather the one run"
sed -i 's/^options: .*/options: "-O 2147483647"/' limit/config.yaml
smk limit --configfile config.yaml
expect_status 0
reran=$(grep -c '^rule shard:' .lib/err)
[ "$reran" = 4 ] || _lib_problems+=("$reran shards run, expected 4")
grep -qF "added to the options" .lib/err && _lib_problems+=("a note for an -O given")
"$KELP" -d 3 -O 2147483647 "$q" "$s" </dev/null >single 2>/dev/null
cmp -s limit/results/large/query_vs_subject.light.tsv single || _lib_problems+=("gathered differs")
end_case

# Above the bound -p auto takes heavier seeds; they depend on the letters
# of both whole files, not on a shard's chunks, so the shards gather the one
# run. A two-letter repeat (its words excluded from the index) makes the
# search space large and the runs short.
python3 - <<'EOF'
import random
r = random.Random(5)
core = "".join(r.choice("ACGT") for _ in range(3000))
filler = ("AC" * 500 + "\n") * 12000
with open("autoq.fa", "w") as f:
    f.write(">large\n" + core[:1500] + "\n" + filler)
    for k in range(3):
        f.write(">small%d\n%s\n" % (k, core[1000 * k:1000 * k + 1000]))
with open("autos.fa", "w") as f:
    f.write(">s\n" + filler + core + "\n")
EOF
# sharded_auto DIR OPTIONS QUERY SUBJECT: two shards of a pair above the
# bound gather the one run (every alignment kept), each with its seeds.
sharded_auto() {
  local dir=$1 options=$2 q=$3 s=$4
  begin_case "$options above the bound: the shards take the one run's seeds and gather it"
  mkdir -p "$dir"
  printf 'kelp: %s\nform: 3\noptions: "%s"\nthreads: 1\nlarge_pair:\n  query: %s\n  subject: %s\n  shards: 2\n' \
    "$KELP" "$options" "$PWD/$q" "$PWD/$s" >"$dir/config.yaml"
  smk "$dir" --configfile config.yaml
  expect_status 0
  # shellcheck disable=SC2086
  "$KELP" -d 3 $options -O 2147483647 "$q" "$s" </dev/null >single 2>single.err
  grep -q 'seeds = auto: .* above 7e+13' single.err || _lib_problems+=("the pair is not above the bound")
  [ "$(grep -vc '^#' single)" -ge 4 ] || _lib_problems+=("the copies are not found")
  cmp -s "$dir/results/large/${q%.fa}_vs_${s%.fa}.light.tsv" single || _lib_problems+=("gathered differs")
  for e in "$dir"/results/large/shards/*.err; do
    grep -e 'seed\[' -e 'seeds = auto' "$e" | cmp -s - <(grep -e 'seed\[' -e 'seeds = auto' single.err) ||
      _lib_problems+=("$e: other seeds than the one run's")
  done
  end_case
}
sharded_auto auto "-p auto" autoq.fa autos.fa

# -x genome (-g -R -l -p auto -O 2147483647) the same way. Its tandem
# masker would take a two-letter repeat out of the search space, so the
# filler is random A and C: not a repeat, yet its words hold two bases only
# and key nothing.
python3 - <<'EOF'
import random
r = random.Random(6)
core = "".join(r.choices("ACGT", k=12000))
filler = "".join(r.choices("AC", k=12000000))
filler = "\n".join(filler[i:i + 1000] for i in range(0, len(filler), 1000)) + "\n"
with open("genq.fa", "w") as f:
    f.write(">large\n" + core[:3000] + "\n" + filler)
    for k in range(3):
        f.write(">small%d\n%s\n" % (k, core[3000 * (k + 1):3000 * (k + 2)]))
with open("gens.fa", "w") as f:
    f.write(">s\n" + filler + core + "\n")
EOF
sharded_auto genome "-x genome" genq.fa gens.fa

begin_case "another kelp binary reruns the shards; the same one reruns nothing"
cp "$KELP" kelp_copy
printf '\n' >>kelp_copy
smk limit --configfile config.yaml --config kelp="$PWD/kelp_copy"
expect_status 0
reran=$(grep -c '^rule shard:' .lib/err)
[ "$reran" = 4 ] || _lib_problems+=("$reran shards run again, expected 4")
grep -q "^kelp $PWD/kelp_copy\$" limit/results/kelp_run.txt || _lib_problems+=("binary not recorded")
smk limit --configfile config.yaml --config kelp="$PWD/kelp_copy"
expect_status 0
expect_stderr_has "Nothing to be done"
end_case

if PATH=/usr/bin:/bin command -v kelp >/dev/null; then
  echo "skip without kelp on PATH (a kelp is installed in /usr/bin)"
else
  begin_case "without kelp on PATH, the build of the workflow's own checkout"
  mkdir -p checkout/build
  cp -r "$workflow" checkout/workflow
  ln -s "$KELP" checkout/build/kelp
  setup own 2
  sed -i '/^kelp: /d' own/config.yaml
  # snakemake and the tools of the jobs are in the system's folders, kelp is not
  (cd own && PATH=/usr/bin:/bin timeout 300 snakemake -s "$_lib_tmp/checkout/workflow/Snakefile" \
    --cores 4 --configfile config.yaml </dev/null >"$_lib_tmp/.lib/err" 2>&1)
  _lib_status=$?
  expect_status 0
  grep -q "^kelp $PWD/checkout/build/kelp\$" own/results/kelp_run.txt ||
    _lib_problems+=("ran $(head -n 1 own/results/kelp_run.txt 2>/dev/null)")
  "$KELP" -d 2 "$q" "$s" </dev/null >single 2>/dev/null
  cmp -s own/results/large/query_vs_subject.blast.tsv single || _lib_problems+=("gathered differs")
  end_case
fi

begin_case "a sort code that mixes the chunks is refused before any job"
setup sort 2 "-s 40"
smk sort --configfile config.yaml
[ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
expect_stderr_has "sort code -s 40 does not keep the first file's chunks in order"
expect_stderr_has "use one of 10-18, 30-38 or 70-78"
[ -e sort/results ] && _lib_problems+=("results were made")
end_case

# Options decided among one run's chunks: folder | form | options | message
while IFS='|' read -r dir form options message; do
  begin_case "$options, decided among one run's chunks, is refused before any job"
  setup "$dir" "$form" "$options"
  smk "$dir" --configfile config.yaml
  [ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
  expect_stderr_has "$message"
  [ -e "$dir/results" ] && _lib_problems+=("results were made")
  end_case
done <<'EOT'
best|2|-B both|large_pair: -B both keeps one placement per subject region
net|10|--net|large_pair: --net gives each subject letter to the best chain
one|2|-B one|large_pair: -B one keeps each letter in one alignment among the chunks of one run
report|12||large_pair: the comparison report (-d 12) sums up the alignments of every query chunk
EOT

# Many genomes: three genomes all against all, once from a file list and
# once from their folder.
mkdir -p genomes
cp gen/g1.fa gen/g2.fa gen/g3.fa genomes/
mkdir -p many
cat >many/config.yaml <<EOF
kelp: $KELP
form: 2
threads: 1
genomes:
  queries: [$PWD/genomes/g1.fa, $PWD/genomes/g2.fa, $PWD/genomes/g3.fa]
EOF

begin_case "three genomes all against all: one run per pair and the table"
smk many --configfile config.yaml
expect_status 0
for pair in g1:g2 g1:g3 g2:g3; do
  a=${pair%:*} b=${pair#*:}
  "$KELP" -d 2 "genomes/$a.fa" "genomes/$b.fa" </dev/null >single 2>/dev/null
  cmp -s "many/results/pairs/${a}_vs_$b.blast.tsv" single || _lib_problems+=("${a}_vs_$b differs")
done
table=many/results/pairs/summary.tsv
printf 'pair\talignments_E<=1e-3\tquery_bases_covered\tsubject_bases_covered\twall_seconds\n' |
  cmp -s - <(head -n 1 "$table") || _lib_problems+=("table header: $(head -n 1 "$table")")
[ "$(tail -n +2 "$table" | cut -f1 | tr '\n' ' ')" = "g1_vs_g2 g1_vs_g3 g2_vs_g3 " ] ||
  _lib_problems+=("table pairs: $(cut -f1 "$table" | tr '\n' ' ')")
tail -n +2 "$table" | grep -qvE $'^g[0-9]_vs_g[0-9]\t[1-9][0-9]*\t[0-9]+\t[0-9]+\t[0-9]+\\.[0-9]{2}$' &&
  _lib_problems+=("table row: $(tail -n +2 "$table" | head -n 1)")
# The g1 x g2 pair from its results: alignments at E <= 1e-3 and the bases
# their query ranges cover (two chunks: 6000 and 2000 letters at most).
row=$(awk -F'\t' '$1 == "g1_vs_g2"' "$table")
want=$(awk -F'\t' 'NR > 1 && $11 <= 1e-3 {n++} END {print n}' many/results/pairs/g1_vs_g2.blast.tsv)
[ "$(cut -f2 <<<"$row")" = "$want" ] || _lib_problems+=("g1_vs_g2 count $(cut -f2 <<<"$row"), want $want")
[ "$(cut -f3 <<<"$row")" -le 8000 ] || _lib_problems+=("g1_vs_g2 covers more than the genome")
end_case

begin_case "the dot plot of each pair, when kelp draws one"
if "$KELP" -h 2>&1 | grep -q '^ *8 : '; then
  for pair in g1_vs_g2 g1_vs_g3 g2_vs_g3; do
    head -c 200 "many/results/pairs/$pair.svg" 2>/dev/null | grep -q '<svg' ||
      _lib_problems+=("no SVG for $pair")
  done
fi
end_case

begin_case "the table reads forms 1, 6 and 7 as form 2; PSL, BED12, the chains and SAM give NA"
for form in 1 5 6 7 9 10 11; do
  mkdir -p "many$form"
  sed -e "s/^form: 2/form: $form/" many/config.yaml >"many$form/config.yaml"
  printf '  dotplot: false\n' >>"many$form/config.yaml"
  smk "many$form" --configfile config.yaml
  [ "$_lib_status" = 0 ] || _lib_problems+=("form $form: snakemake failed")
done
for form in 1 6 7; do
  cut -f1-4 "many$form/results/pairs/summary.tsv" | cmp -s - <(cut -f1-4 "$table") ||
    _lib_problems+=("form $form table differs")
done
for form in 5 9 10 11; do
  tail -n +2 "many$form/results/pairs/summary.tsv" | cut -f2-4 | sort -u | cmp -s - <(printf 'NA\tNA\tNA\n') ||
    _lib_problems+=("form $form table: $(sed -n 2p "many$form/results/pairs/summary.tsv")")
done
[ -s "$(ls many10/results/pairs/*.chain | head -n 1)" ] || _lib_problems+=("form 10: no chain file")
end_case

begin_case "genomes given as a folder: the same pairs"
sed -i "s|queries: .*|queries: [$PWD/genomes]|" many/config.yaml
smk many --configfile config.yaml --dry-run
expect_status 0
expect_stderr_has "Nothing to be done"
end_case

begin_case "genome file names are quoted for the shell"
mkdir -p odd/in
cp gen/g1.fa "odd/in/g 1.fa"
cp gen/g2.fa 'odd/in/g$(touch PWNED)2.fa'
printf 'kelp: %s\nthreads: 1\ngenomes:\n  queries: [%s]\n  dotplot: false\n' "$KELP" "$PWD/odd/in" \
  >odd/config.yaml
smk odd --configfile config.yaml
expect_status 0
[ -e odd/PWNED ] && _lib_problems+=("a file name ran a command")
"$KELP" -d 2 gen/g1.fa gen/g2.fa </dev/null >single 2>/dev/null
cmp -s 'odd/results/pairs/g 1_vs_g$(touch PWNED)2.blast.tsv' single ||
  _lib_problems+=("the pair's results differ")
end_case

begin_case "an empty genome list stops the workflow"
mkdir -p empty/none
printf 'kelp: %s\ngenomes:\n  queries: [%s]\n' "$KELP" "$PWD/empty/none" >empty/config.yaml
smk empty --configfile config.yaml
[ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
expect_stderr_has "genomes.queries: the folder $PWD/empty/none holds no FASTA file"
printf 'kelp: %s\ngenomes:\n  queries: []\n' "$KELP" >empty/config.yaml
smk empty --configfile config.yaml
[ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded without genomes")
expect_stderr_has "nothing to compare"
end_case

begin_case "a missing genome file is named by snakemake"
mkdir -p missing
printf 'kelp: %s\ngenomes:\n  queries: [%s, %s]\n' "$KELP" "$PWD/genomes/g1.fa" "$PWD/genomes/gone.fa" \
  >missing/config.yaml
smk missing --configfile config.yaml
[ "$_lib_status" -ne 0 ] || _lib_problems+=("snakemake succeeded")
expect_stderr_has "MissingInputException"
expect_stderr_has "$PWD/genomes/gone.fa"
end_case

# Memory: each shard's declared mem_mb against the peak of its kelp run, on
# both search paths, on a pair that fills the hit buffers (a repeat met
# thousands of times). Sanitizer builds use memory of their own.
if grep -q -a -e __asan_init -e __tsan_init "$KELP"; then
  echo "skip a shard declares the memory it uses (sanitizer build)"
else
  python3 "$DATA/workflow_memseq.py" mem >/dev/null
  # kelp, with the peak memory (KiB) of each range run written to peaks
  cat >kelp_peak <<EOF
#!/usr/bin/env python3
import resource, subprocess, sys
done = subprocess.run(["$KELP"] + sys.argv[1:])
if "-S" in sys.argv and "--plan" not in sys.argv:
    with open("$PWD/peaks", "a") as f:
        f.write("%s %d\\n" % (sys.argv[sys.argv.index("-S") + 1],
                              resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
sys.exit(done.returncode)
EOF
  chmod +x kelp_peak
  for path in scan stream; do
    begin_case "a shard declares the memory it uses: $path path"
    rm -f peaks
    mkdir -p "mem_$path"
    printf 'kelp: %s\nthreads: 4\nlarge_pair:\n  query: %s\n  subject: %s\n  shards: 2\n' \
      "$PWD/kelp_peak" "$PWD/mem/query.fa" "$PWD/mem/subject.fa" >"mem_$path/config.yaml"
    KELP_HIT_PATH=$path smk "mem_$path" --configfile config.yaml
    expect_status 0
    # shard i runs the range of line i + 1 of the plan; snakemake names its mem_mb
    declared=$(awk '/^rule shard:/ {s = 1} s && /wildcards: i=/ {sub(/.*i=/, ""); i = $1}
      s && /resources:/ {match($0, /mem_mb=[0-9]+/); print i, substr($0, RSTART + 7, RLENGTH - 7); s = 0}' \
      .lib/err | sort -n)
    [ "$(wc -l <<<"$declared")" = 2 ] || _lib_problems+=("declared: $declared")
    while read -r i mb; do
      range=$(awk -v i="$i" -F'\t' '$1 == i {print $2 "-" $3}' "mem_$path/results/large/shards.tsv")
      kib=$(awk -v r="$range" '$1 == r {print $2}' peaks)
      [ -n "$kib" ] || { _lib_problems+=("no peak of shard $i ($range)"); continue; }
      [ $((kib / 1024)) -le "$mb" ] || _lib_problems+=("shard $i used $((kib / 1024)) MiB, declared $mb")
    done <<<"$declared"
    end_case
  done
fi

begin_case "the SLURM profile in a dry run"
setup dry 5
smk dry --configfile config.yaml --profile "$workflow/profiles/slurm" --dry-run
expect_status 0
expect_stderr_has "shard_plan"
end_case

finish
