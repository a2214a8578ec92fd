# Helpers of the run-summary cases; source after lib.bash. The fixtures are
# copied under short names, since the summary shows the names as given.
#   q.fa  3 chunks (120, 80, 40 bp), 60 of each base: GC 50.00%
#   s.fa  2 chunks (150, 90 bp), A 55, C 65, G 65, T 55: GC 54.17%
#   at.fa 1 chunk of 200 bp, A 80, C 20, G 20, T 80: GC 20.00%
cp "$DATA/summary_q.fa" q.fa
cp "$DATA/summary_s.fa" s.fa
cp "$DATA/summary_at.fa" at.fa

# The parameters block: from the rule up to the statistics heading, with
# the counts of the threads line ("N"), which depend on the schedule, and
# a budget the machine sets ("M MiB (machine)").
params_block() {
  sed -n '/^-\{79\}$/,/^\* Statistical parameters$/p' .lib/err | sed '/^\* Statistical parameters$/d' |
    sed -E -e 's/^(  threads at work = at most )[0-9]+ at once \([0-9]+ started\)$/\1N at once (N started)/' \
      -e 's/^(  memory budget = )[0-9]+ MiB \((physical memory|RLIMIT_AS|RLIMIT_DATA|cgroup memory limit)\)$/\1M MiB (machine)/'
}

# The statistics block with the varying values of the first pair block
# masked: processor times and shares ("T", "P") and the real time ("N")
# always, the counters ("N") when the first argument is "counts", which
# depend on the search. A second argument "fwd" leaves the r: columns as
# they are (a forward-only run must show 0 there).
stats_block() {
  sed -n '/^\* Statistical parameters$/,$p' .lib/err |
    awk -v counts="${1:-}" -v fwd="${2:-}" '
      /real-time spent/ { sub(/= [0-9]+s$/, "= Ns") }
      /cpu-time/ && times < 4 {
        times++
        sub(/f: *[0-9]+\.[0-9][0-9]s/, "f:T")
        if (fwd != "fwd") sub(/r: *[0-9]+\.[0-9][0-9]s/, "r:T")
        sub(/total: *[0-9]+\.[0-9][0-9]s/, "total:T")
        sub(/\[[0-9]+%\]/, "[P%]")
      }
      /^  # / && times == 0 && counts == "counts" {
        sub(/f: *[0-9]+/, "f:N")
        if (fwd != "fwd") sub(/r: *[0-9]+/, "r:N")
        sub(/total: *[0-9]+/, "total:N")
      }
      { print }'
}

# Compare what a block function prints with the expected text on standard
# input; the finding is reported by end_case.
expect_block() {
  "$@" >.lib/block
  cat >.lib/want
  if ! cmp -s .lib/want .lib/block; then
    _lib_problems+=("$1 differs")
    echo "  -- $_lib_case: $1 (< expected, > actual):"
    diff .lib/want .lib/block | head -n 20
  fi
}
