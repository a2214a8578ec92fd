#!/usr/bin/env bash
# -P N is a promise: the run summary's "threads at work" line gives the most
# threads that worked at once, as counted by the work slots every thread
# takes before it works, and it never passes N.  Every stage that runs on
# threads is here: strand workers of several query chunks, the chaining
# pool, scans in (forced, tiny) ranges, the key index and subject index
# builds, the tandem masker, the gapped-statistics estimate, the self
# scanners.  -P 1 runs everything on the one thread it starts with.
# Usage: threads_budget.sh <kelp>
source "$(dirname "$0")/lib.bash" "$1"
python3 "$DATA/hostile_genseq.py" . >/dev/null || exit 1
cat query.fa subject.fa >both.fa

# "K S" of the line "  threads at work = at most K at once (S started)".
at_work() {
  sed -n -E 's/^  threads at work = at most ([0-9]+) at once \(([0-9]+) started\)$/\1 \2/p' .lib/err
}

# name | environment | arguments
while IFS='|' read -r name env args; do
  begin_case "$name"
  # shellcheck disable=SC2086
  timeout 300 env $env "$KELP" -P 1 $args </dev/null >.lib/out 2>.lib/err
  [ "$(at_work)" = "1 1" ] || _lib_problems+=("-P 1: $(at_work), expected 1 1")
  for p in 2 3; do
    # shellcheck disable=SC2086
    timeout 300 env $env "$KELP" -P "$p" $args </dev/null >.lib/out 2>.lib/err
    status=$?
    [ "$status" -eq 0 ] || _lib_problems+=("-P $p: exit status $status")
    read -r most started <<<"$(at_work)"
    if [ -z "${most:-}" ]; then
      _lib_problems+=("-P $p: no threads line")
    else
      [ "$most" -ge 1 ] && [ "$most" -le "$p" ] || _lib_problems+=("-P $p: $most threads at once")
      # More threads than slots: the budget, not the plan, kept the promise.
      [ "$p" = 2 ] || [ "$started" -gt "$p" ] || _lib_problems+=("-P $p: only $started threads started")
    fi
  done
  end_case
done <<'EOT'
two files, query chunks, both strands|KELP_DIAG_STORE=direct|-d 2 query.fa subject.fa
ranges of a few hundred positions|KELP_SCAN_RANGE=700|-d 2 query.fa subject.fa
one strand in ranges|KELP_SCAN_RANGE=700|-d 2 -r 0 query.fa subject.fa
chunks searched by their hits, subject index|KELP_HIT_PATH=stream|-d 2 query.fa subject.fa
tandem masker and gapped statistics|KELP_DIAG_STORE=direct|-d 2 -R -g query.fa subject.fa
one file, one chunk (self scanners) in ranges|KELP_SCAN_RANGE=700|-d 5 self.fa
one file, several chunks|KELP_MIRROR_INDEX=0|-d 2 both.fa
EOT
finish
