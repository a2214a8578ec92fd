#!/usr/bin/env bash
# Seeds that read the same from both ends let both strands of a query chunk
# read one key index, the reverse strand through the mirrored keys. The
# results must be those of one index per strand (KELP_MIRROR_INDEX=0):
# standard output and standard error byte for byte, but for the times and
# the progress dots, whose place depends on the schedule. Both strands,
# several query and subject chunks, the self scanners, soft-masked letters
# under -l, N runs, tandem masking, trimmed keys, grouped heavy keys, scan
# ranges, the single-hit criterion, and letters (R, Y) that make each strand
# keep its own index.
# Usage: search_mirror.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
# Under a sanitizer only the threaded runs.
threads="1 4"
grep -q -a -e __asan_init -e __tsan_init "$KELP" && threads="4"
python3 "$DATA/hostile_genseq.py" . >/dev/null || exit 1
cat query.fa subject.fa >both.fa
# Soft-masked stretches, N runs and a tandem repeat in every query chunk;
# R and Y in another copy.
python3 - <<'EOF'
import re
text = open("query.fa").read()
chunks = re.split(r"(?m)^(?=>)", text)
out = []
for c in chunks:
    if not c:
        continue
    head, _, body = c.partition("\n")
    s = body.replace("\n", "")
    s = s[:300] + s[300:700].lower() + "N" * 40 + s[740:1500] + "ACGTTA" * 30 + s[1680:]
    out.append(head + "\n" + "\n".join(s[i:i + 60] for i in range(0, len(s), 60)) + "\n")
open("masked.fa", "w").write("".join(out))
s = "".join(out)
open("iupac.fa", "w").write(s.replace("ACGTTA", "ACRTYA", 3))
EOF
pal="##@#-#@##,#@#-##-#@#"
heavy="##@#-#@##,##@##-#-@@-#-##@##"

same() {
  local name=$1 env=$2
  shift 2
  [ "$env" = - ] && env=""
  for p in $threads; do
    begin_case "$name, -P $p"
    # shellcheck disable=SC2086
    env $env KELP_MIRROR_INDEX=0 "$KELP" -P "$p" "$@" </dev/null >own.out 2>own.err
    echo "status $?" >>own.out
    # shellcheck disable=SC2086
    env $env "$KELP" -P "$p" "$@" </dev/null >one.out 2>one.err
    echo "status $?" >>one.out
    # The strands' range lines may come in either order.
    for f in own one; do
      sed -E 's/^\.+//' "$f.err" | grep -v -e 'cpu-time =' -e 'real-time spent' -e 'threads at work' -e '^$' |
        { grep -v '^scan ranges' || true; } >"$f.kept"
      sed -E 's/^\.+//' "$f.err" | grep '^scan ranges' | sort >>"$f.kept" || true
    done
    [ "$(grep -c . one.out)" -gt 10 ] || _lib_problems+=("too little output to compare")
    cmp -s own.out one.out || _lib_problems+=("standard output differs")
    cmp -s own.kept one.kept || {
      _lib_problems+=("standard error differs")
      diff own.kept one.kept | head -n 6
    }
    case " $* " in
      *" -t "*) grep -q '# keys removed *= *f: *[1-9]' one.err || _lib_problems+=("no key trimmed") ;;
    esac
    case "$env" in
      KELP_SCAN_RANGE=*) [ "$p" = 1 ] || grep -q 'ranges, [2-9][0-9]* segments' one.err ||
        _lib_problems+=("no two ranges met") ;;
    esac
    end_case
  done
}

# name | environment | arguments
while IFS='|' read -r name env args; do
  # shellcheck disable=SC2086
  same "$name" "$env" $args
done <<EOT
two files, query chunks, both strands|-|-d 2 -p $pal query.fa subject.fa
alignment text, -t trims keys|-|-d 1 -t 50 -p $pal query.fa subject.fa
-l soft-masked letters and N runs|-|-d 2 -l -p $pal masked.fa subject.fa
tandem mask|-|-d 3 -R -p $pal masked.fa subject.fa
grouped heavy keys, -t|-|-d 2 -t 5 -p $heavy query.fa subject.fa
scan ranges|KELP_SCAN_RANGE=700|-d 2 -p $pal query.fa subject.fa
one file, several chunks|-|-d 2 -p $pal both.fa
one file, one chunk (self scanners)|-|-d 5 -p $pal self.fa
single-hit criterion|-|-d 2 -c 1 -p $pal query.fa subject.fa
R and Y in the query|-|-d 2 -p $pal iupac.fa subject.fa
EOT
finish
