#!/usr/bin/env bash
# The compact store of the scanner's diagonal slots gives the bytes of the
# direct table: KELP_DIAG_STORE forces either store, on fixtures whose
# chunks (about 17 kb) are long enough for the compact one, which the
# switch starts at a few entries, to spill slots, sweep its spill table
# and grow.  Standard output, every counter of the
# summary and the -O messages, for both scanners of one file, several
# subject chunks, -c 1, forced scan ranges and several thread counts.
# Each case must show that the compact store spilled, swept and grew, or
# it proves nothing.
# Under a sanitizer only the cases marked for it run, at their last thread
# count: each run there takes half a minute, and the store itself is
# covered by its unit cases.
# Usage: determinism_diagstore.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && sanitized=1
python3 "$DATA/hostile_genseq.py" . >/dev/null || exit 1
cat query.fa subject.fa >both.fa

# name | under a sanitizer | one strand | thread counts | forced range | arguments
while IFS='|' read -r name san one counts range args; do
  [ "$sanitized" = 1 ] && [ "$san" = 0 ] && continue
  begin_case "$name"
  [ "$sanitized" = 1 ] && counts=${counts##* }
  for p in $counts; do
    # shellcheck disable=SC2086
    KELP_DIAG_STORE=direct KELP_SCAN_RANGE=$range record_run direct.txt "$one" -P "$p" $args
    [ "$(grep -c . direct.txt)" -gt 20 ] || _lib_problems+=("too little output to compare")
    # shellcheck disable=SC2086
    KELP_DIAG_STORE=compact KELP_SCAN_RANGE=$range record_run compact.txt "$one" -P "$p" $args
    grep -q 'diagonal store: [1-9][0-9]* spilled, [1-9][0-9]* sweeps' .lib/err ||
      _lib_problems+=("-P $p: the compact store never spilled and swept")
    grep -Eq 'sweeps, [1-9][0-9]{2,} entries at most' .lib/err ||
      _lib_problems+=("-P $p: the compact store never grew")
    [ -z "$range" ] || grep -q 'ranges, [2-9][0-9]* segments' .lib/err ||
      _lib_problems+=("-P $p: no two ranges ever met")
    cmp -s direct.txt compact.txt || {
      _lib_problems+=("-P $p: the stores differ")
      diff direct.txt compact.txt | head -n 6
    }
  done
  case " $args " in
    *" -O "*) grep -q 'threshold is now' direct.txt || _lib_problems+=("the threshold never rose") ;;
  esac
  end_case
done <<'EOT'
two files, several subject chunks, both strands|0|0|1 4||-d 2 query.fa subject.fa
forced ranges, both strands|1|0|3 7|700|-d 2 query.fa subject.fa
alignment text, forward strand, ranges|0|1|5|2500|-d 1 -s 0 -r 0 query.fa subject.fa
one file, several chunks|0|0|3|700|-d 2 both.fa
one file, one chunk (self scanners)|0|0|3 7|700|-d 5 self.fa
-O raises the threshold|0|1|1 4||-d 2 -O 5 -r 0 query.fa subject.fa
single-hit criterion|0|0|1 4||-d 2 -c 1 query.fa subject.fa
EOT
finish
