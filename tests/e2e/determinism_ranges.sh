#!/usr/bin/env bash
# A strand's scan cut into ranges scanned at once gives the bytes of one
# scan: KELP_SCAN_RANGE forces ranges of a few hundred positions (where the
# default is a million), so that every subject chunk of the fixtures (about
# 17 kb) is cut into dozens, and their states must meet at many boundaries.
# Against -P 1 (one scan), at several thread counts: standard output, every
# counter of the summary and the -O messages.  Each case must show that its
# ranges met (more than one segment), or it proves nothing.
# Usage: determinism_ranges.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
# Under a sanitizer, one thread count and one range length per case.
sanitized=0
grep -q -a -e __asan_init -e __tsan_init "$KELP" && sanitized=1
if [ "$sanitized" = 1 ]; then counts="7"; else counts="3 7 12"; fi
python3 "$DATA/hostile_genseq.py" . >/dev/null || exit 1
cat query.fa subject.fa >both.fa


# name | one strand | ranges | arguments
while IFS='|' read -r name one ranges args; do
  begin_case "$name"
  # shellcheck disable=SC2086
  record_run ref.txt "$one" -P 1 $args
  [ "$(grep -c . ref.txt)" -gt 20 ] || _lib_problems+=("too little output to compare")
  case " $args " in
    *" -O "*) grep -q 'threshold is now' ref.txt || _lib_problems+=("the threshold never rose") ;;
  esac
  met=0
  [ "$sanitized" = 1 ] && ranges=${ranges%% *}
  for p in $counts; do
    for n in $ranges; do
      # shellcheck disable=SC2086
      KELP_SCAN_RANGE=$n record_run "p$p.txt" "$one" -P "$p" $args
      grep -q 'ranges, [2-9][0-9]* segments' .lib/err && met=1
      cmp -s ref.txt "p$p.txt" || {
        _lib_problems+=("-P $p, ranges of $n differ from one scan")
        diff ref.txt "p$p.txt" | head -n 6
      }
    done
  done
  case " $args " in
    *" -c 1 "*)
      # Its single-hit test reads the threshold of every earlier commit:
      # such chunks are scanned whole.
      grep -q 'scan ranges' .lib/err && _lib_problems+=("-c 1 was scanned in ranges") ;;
    *) [ "$met" = 1 ] || _lib_problems+=("no two ranges ever met") ;;
  esac
  end_case
done <<'EOT'
two files, query chunks, both strands|0|700 300 2500|-d 2 query.fa subject.fa
alignment text, forward strand|1|700|-d 1 -s 0 -r 0 query.fa subject.fa
reverse strand, one selected chunk|1|700|-d 3 -r 1 -S 2 query.fa subject.fa
one file, several chunks|0|700|-d 2 both.fa
one file, one chunk (self scanners)|0|700 2500|-d 5 self.fa
-O raises the threshold across chunks, forward strand|1|700|-d 2 -O 5 -r 0 query.fa subject.fa
-O raises the threshold, both strands|0|700|-d 2 -O 3 both.fa
single-hit criterion|0|700|-d 2 -c 1 query.fa subject.fa
EOT
finish
