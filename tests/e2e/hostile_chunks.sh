#!/usr/bin/env bash
# Query chunks at the edge of what the seeds can index: a chunk exactly as
# long as the shortest seed span runs, one letter less is refused before any
# result is written when it is the selected chunk, and skipped otherwise.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt
header='# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, q. start, q. end, s. start, s. end, e-value, bit score'
printf '%s\n' "$header" >header.txt
# FILE, its letters, the shortest seed span.
too_small() {
  arg_error "selected query chunk \"$1\" is too small to be indexed, please change the seed with the -p ##-# parameter" \
    " ($2 letters, the shortest seed spans $3)"
}
enumerates='* Warning : "the -S 0 parameter enumerates all the first file chunks, indexing one at a time : it can be slow !!" '

# name | seed option | letters
while IFS='|' read -r name seed letters; do
  printf '>c\n%s\n' "$letters" >"$name.fa"
  n=${#letters}
  # A full matrix keeps the composition of so few letters from adjusting
  # the scores (and warning about it).
  opts=(-d 2 -S 1 -C 5,-4,-3,-4,-4,5,-4,-3,-3,-4,5,-4,-4,-3,-4,5)
  [ -n "$seed" ] && opts+=(-p "$seed")
  run "${opts[@]}" "$name.fa"
  if [ "$name" = "${name%_short}" ]; then
    problems=()
    [ $rc -eq 0 ] || problems+=("exit status $rc: $(head -c 300 err)")
    cmp -s header.txt out || problems+=("stdout is not the header line alone")
    grep -q -e 'Error' -e 'ERROR' err && problems+=("error reported")
    verdict "$name: $n letters indexed" "${problems[@]}"
  else
    # the screen shows the values in force: -S 1, and the seed given
    too_small "$name.fa" "$n" $((n + 1)) | sed '/-S <int> Select/s/(default 0)/(default 1)/' >exp.err
    if [ -n "$seed" ]; then
      sed -i "s|(default  \"###-#@-##@##,###--#-#--#-###\")|(default  \"$seed\")|" exp.err
    fi
    expect "$name: $n letters refused" 1 none.txt exp.err
  fi
done <<'CASES'
span12||ACGTTGCAAGTC
span12_short||ACGTTGCAAGT
span4|##-#|ACGT
span4_short|##-#|ACG
CASES

# Chunks with nothing to index: only N, or only masked lower case under -l.
# No trinucleotide and no seed key; the run ends normally with no result.
nrun=$(head -c 300 /dev/zero | tr '\0' N)
lower=$(printf 'acgttgcaagtcgatcgg%.0s' $(seq 20))
while IFS='|' read -r name opt letters; do
  printf '>c\n%s\n' "$letters" >"$name.fa"
  # shellcheck disable=SC2086
  run -d 2 $opt "$name.fa"
  problems=()
  [ $rc -eq 0 ] || problems+=("exit status $rc: $(head -c 300 err)")
  cmp -s header.txt out || problems+=("stdout is not the header line alone")
  grep -q -i -w -e nan -e inf err && problems+=("undefined statistics: $(grep -m1 -i -w -e nan -e inf err)")
  verdict "$name" "${problems[@]}"
done <<CASES
only N||$nrun
only masked letters|-l|$lower
CASES

# Every chunk is searched in turn: a short last chunk is skipped with a
# warning naming it, and the results of the chunks before it are those of
# the range run over them alone (same whole-file statistics).
python3 "$data/hostile_genseq.py" gen >/dev/null
{ cat gen/self.fa; printf '>tiny\nACGTACGTAC\n'; } >lastsmall.fa
run -d 2 lastsmall.fa
cp out all.out
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc: $(tail -c 300 err)")
head -c "${#enumerates}" err >err.head
printf '%s' "$enumerates" >exp.head
cmp -s exp.head err.head || problems+=("stderr starts: $(head -c 200 err)")
grep -qF '* Warning : "query chunk "tiny" is too small to be indexed : skipped" ' err ||
  problems+=("no skip warning")
run -d 2 -S 1-1 lastsmall.fa
cmp -s out all.out || problems+=("results differ from those of -S 1-1")
[ "$(wc -l <all.out)" -gt 1 ] || problems+=("no alignment of the first chunk")
verdict "short last chunk skipped, the run goes on" "${problems[@]}"

finish
