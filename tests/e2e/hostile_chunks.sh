#!/usr/bin/env bash
# Query chunks at the edge of what the seeds can index: a chunk exactly as
# long as the shortest seed span runs, one letter less is refused before any
# result is written.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt
header='# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, q. start, q. end, s. start, s. end, e-value, bit score'
printf '%s\n' "$header" >header.txt
too_small() {
  arg_error "selected query chunk \"$1\" is too small to be indexed, please change the seed with the -p ##-# parameter"
}
enumerates='* Warning : "the -S 0 parameter enumerates all the first file chunks, indexing one at a time : it can be slow !!" '

# name | seed option | letters
while IFS='|' read -r name seed letters; do
  printf '>c\n%s\n' "$letters" >"$name.fa"
  n=${#letters}
  opts=(-d 2 -S 1)
  [ -n "$seed" ] && opts+=(-p "$seed")
  run "${opts[@]}" "$name.fa"
  if [ "$name" = "${name%_short}" ]; then
    problems=()
    [ $rc -eq 0 ] || problems+=("exit status $rc: $(head -c 300 err)")
    cmp -s header.txt out || problems+=("stdout is not the header line alone")
    grep -q -e 'Error' -e 'ERROR' err && problems+=("error reported")
    verdict "$name: $n letters indexed" "${problems[@]}"
  else
    too_small "$name.fa" >exp.err
    if [ -n "$seed" ]; then
      # the screen lists the seed given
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

# Every chunk is searched in turn: a short last chunk still stops the run,
# and the results of the chunks before it are not written.
python3 "$data/hostile_genseq.py" gen >/dev/null
{ cat gen/self.fa; printf '>tiny\nACGTACGTAC\n'; } >lastsmall.fa
run -d 2 lastsmall.fa
too_small lastsmall.fa >exp.end
expect_end "short last chunk" 1 exp.end
head -c "${#enumerates}" err >err.head
printf '%s' "$enumerates" >exp.head
cmp -s exp.head err.head
verdict "short last chunk: -S 0 warning first" $([ $? -eq 0 ] || echo "stderr starts: $(head -c 200 err)")

finish
