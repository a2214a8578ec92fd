// Closing run summary on standard error: the parameters in force, then the
// statistics and the per-strand counters and times.
#include "cli/summary.h"
#include "cli/plan.h"

#include <cstdio>
#include <ctime>

#include "core/budget.h"
#include "core/params.h"
#include "core/rundata.h"
#include "index/autoseeds.h"
#include "stats/gapped.h"
#include "index/subject.h"
#include "seq/tandem.h"

namespace {

// Adds entries 1 and 2 of the file's composition and scales by 100, so the entries are taken as
// fractions: 0.20 and 0.21 print as 41.00%. `file` is 0 or 1, the same index that gv_seq uses.
double gc_percent(int file) { return (gp_composition[file][1] + gp_composition[file][2]) * 100; }

// gp_nbs counts chunks from 1 and 0 means no single chunk was selected, hence the `- 1` on the
// table: with gp_nbs = 3 the size comes from chunksize[2]. A number past nbchunks gives size 0
// instead of a read beyond the table. The GC figure is the file's composition entry in both
// branches.
void print_file_line(const SeqData& s, const char* name, int file) {
  if (gp_nbs != 0) {
    // The driver refuses a chunk number beyond the file before any search.
    const int32_t sel = gp_nbs <= s.nbchunks ? s.chunksize[gp_nbs - 1] : 0;
    std::fprintf(stderr, "\"%s\", %ld chunk(s), selected chunk: %ld (size : %ld bp, GC: %2.2f%%)\n",
                 name, (long)s.nbchunks, (long)gp_nbs, (long)sel, gc_percent(file));
  } else {
    std::fprintf(stderr, "\"%s\", %ld chunk(s), (overall size : %ld bp, GC: %2.2f%%)\n", name,
                 (long)s.nbchunks, (long)s.size, gc_percent(file));
  }
}

// A pair whose contexts were never made counts as all zero.
const Feature& context(int slot) {
  // Static because the function returns a reference: the zero counters must outlive the call, and
  // one constant object serves every missing context.
  static const Feature kNone{};
  return gv_contexts[slot] ? *gv_contexts[slot] : kNone;
}

// Callers pad their labels to one width so that the f, r and total columns line up; keep that
// width when adding a counter.
void print_counter(const char* label, uint64_t f, uint64_t r) {
  const uint64_t total = f + r;
  std::fprintf(stderr, "  %s =   f:%9ld   r:%9ld   total:%9ld \n", label, (long)f, (long)r,
               (long)total);
}

// f and r are in clock() ticks, and `all` is the tick total of all stages on both strands. With
// CLOCKS_PER_SEC at 1000000, f = 2000000 and r = 1000000 print 2.00s, 1.00s and 3.00s; if `all` is
// 9000000 the share is 33%. The tiny addend keeps a run with no ticks from dividing 0 by 0. Shares
// are cut down to whole percents, so the four of a pair may add up to less than 100.
void print_time(const char* label, uint64_t f, uint64_t r, double all) {
  const double rate = (double)CLOCKS_PER_SEC;
  const double both = (double)f + (double)r;
  std::fprintf(stderr, "  %s cpu-time =   f:%8.2fs   r:%8.2fs   total:%8.2fs [%ld%%]\n", label,
               f / rate, r / rate, both / rate, (long)(int)(100 * both / (all + 0.000001)));
}

// Contexts lie in twos: pair p has its f column in slot 2p and its r column in slot 2p + 1, so
// pair 1 reads slots 2 and 3. Code that fills gv_contexts has to keep this layout.
void print_pair(int pair) {
  const Feature& F = context(2 * pair);
  const Feature& R = context(2 * pair + 1);
  std::fputs("  ----\n", stderr);
  print_counter("# keys removed    ", F.keys_removed, R.keys_removed);
  std::fputs("  -\n", stderr);
  print_counter("# single hit      ", F.single_hits, R.single_hits);
  // Lines that depend on an option appear only while it is on, here and below, so a missing line
  // means the step was not asked for, while a printed 0 means it was on and counted nothing.
  if (gp_hitcriterion == 1) {
    print_counter("# single hit tests", F.single_hit_tests, R.single_hit_tests);
    print_counter("# single hit ext.s", F.single_hit_extensions, R.single_hit_extensions);
  }
  print_counter("# chains built    ", F.chains_built, R.chains_built);
  print_counter("# align. tested   ", F.aligns_tested, R.aligns_tested);
  print_counter("# align. detected ", F.aligns_detected, R.aligns_detected);
  std::fputs("  -\n", stderr);
  print_counter("# grouping tests  ", F.grouping_tests, R.grouping_tests);
  print_counter("# align. linked   ", F.aligns_linked, R.aligns_linked);
  print_counter("# align. postpros ", F.aligns_postprocessed, R.aligns_postprocessed);
  if (gp_rescore) print_counter("# align. rescored ", F.aligns_rescored, R.aligns_rescored);
  if (gp_unique) print_counter("# align. contained", F.aligns_contained, R.aligns_contained);
  if (gp_min_identity > 0)
    print_counter("# align. low ident", F.aligns_low_identity, R.aligns_low_identity);
  if (gp_min_length > 0) print_counter("# align. too short", F.aligns_too_short, R.aligns_too_short);
  if (gp_best) print_counter("# align. not best ", F.aligns_not_best, R.aligns_not_best);
  // Value 3 is nonzero, so this mode prints the "not best" line above as well as these two.
  if (gp_best == 3) {
    print_counter("# align. trimmed  ", F.aligns_trimmed, R.aligns_trimmed);
    print_counter("# pieces dropped  ", F.pieces_dropped, R.pieces_dropped);
  }
  std::fputs("  ----\n", stderr);
  // The cast on the first term makes the whole left-to-right sum run in double. The total spans
  // the same four stages printed below, which makes each percentage a share of the pair's own
  // time, not of the whole run.
  const double all = (double)F.ticks_index + F.ticks_scan + F.ticks_align + F.ticks_post +
                     R.ticks_index + R.ticks_scan + R.ticks_align + R.ticks_post;
  print_time("pre-proc.", F.ticks_index, R.ticks_index, all);
  print_time(gp_hitcriterion == 1 ? "ch./h.(+)" : "chain.(+)", F.ticks_scan, R.ticks_scan, all);
  print_time("align.(-)", F.ticks_align, R.ticks_align, all);
  print_time("post-pro.", F.ticks_post, R.ticks_post, all);
}

// Whether the -O limit cut this run short, said by every run (a run that
// reaches it has raised its threshold and lost weaker alignments); for a
// range run also what a gather of several needs: the chunks searched, and
// the fullest score class and the alignments found, which add up over runs,
// so their sums bound what one run over all the chunks would meet.
void print_limit() {
  // The largest of the 32 score class counts over every context, not only those print_pair shows.
  // Contexts never made, or without a count table, are skipped, and with none at all the result
  // stays 0.
  int64_t fullest = 0;
  for (const Feature* f : gv_contexts)
    if (f && f->MAcount)
      for (int b = 0; b < 32; ++b) fullest = f->MAcount[b] > fullest ? f->MAcount[b] : fullest;
  // Counts by walking the list to its end, so the list must be complete and no longer changing
  // when this runs.
  int64_t found = 0;
  for (const MA* ma = gv_ma_head; ma; ma = ma->next) ++found;
  // Strictly above the limit: with gp_nbO = 1000, a count of 1000 prints "no" and 1001 prints
  // "yes". Either count alone is enough.
  const bool reached = fullest > gp_nbO || found > gp_nbO;
  if (gp_nbs_first != 0)
    std::fprintf(stderr, "  chunks searched = %ld-%ld of %ld\n", (long)gp_nbs_first,
                 (long)gp_nbs_last, (long)gv_seq[0].nbchunks);
  std::fprintf(stderr, "  -O limit reached = %s\n", reached ? "yes" : "no");
  // Worked example for a gather with limit 1000: fullest classes of 400 and 500 add up to 900, so
  // a single run could not have passed the limit in any class; 600 and 600 add up to 1200, which
  // leaves it open.
  if (gp_nbs_first != 0)
    std::fprintf(stderr,
                 "  -O limit use = %lld candidates in the fullest score class, %lld alignments\n",
                 (long long)fullest, (long long)found);
}

}  // namespace

// Only reads the run's globals, but several are results: the alignment list, the score class
// counts, the thread high-water mark and the subject index size. Call it once the search is over,
// or these lines report a partial run.
void PrintParameters() {
  std::fputs("\n-------------------------------------------------------------------------------\n",
             stderr);
  // A selected chunk concerns the first file only, so the second is printed with its overall size
  // whatever gp_nbs holds.
  if (gp_nbfiles == 2) {
    std::fputs("  first DNA file : ", stderr);
    print_file_line(gv_seq[0], gp_filename[0], 0);
    std::fputs("  second DNA file : ", stderr);
    std::fprintf(stderr, "\"%s\"  %ld chunk(s), (overall size : %ld bp,  GC: %2.2f%%)\n\n",
                 gp_filename[1], (long)gv_seq[1].nbchunks, (long)gv_seq[1].size, gc_percent(1));
  } else {
    std::fputs("  DNA file : ", stderr);
    print_file_line(gv_seq[0], gp_filename[0], 0);
  }
  std::fputs("* Parameters\n", stderr);
  for (int32_t i = 0; i < gp_seed_count; ++i)
    std::fprintf(stderr, "  seed[%ld]: pattern = \"%s\", weight = %ld bits, span = %ld bases\n",
                 (long)i, gp_motif[i], (long)gp_seed_weight[i], (long)gp_seed_span[i]);
  if (gp_seeds_auto) {
    // Three outcomes, tested in order: a space at or below the bound keeps the default seeds; a
    // larger one with `heavy` unset also keeps them, as no set's index fitted; otherwise a stored
    // set was taken. Sets are numbered from 0 inside and from 1 in print, so set 0 shows as "set
    // 1".
    const AutoSeedChoice& c = gv_auto_seeds;
    std::fprintf(stderr,
                 "  seeds = auto: search space counted = %ld x %ld letters (A, C, G, T of every "
                 "chunk that a seed can key)\n",
                 (long)c.query_letters, (long)c.subject_letters);
    if (c.space <= kAutoSpaceBound)
      std::fprintf(stderr, "  seeds = auto: search space %.2g letter pairs, at most %.2g: the default seeds\n",
                   c.space, kAutoSpaceBound);
    else if (!c.heavy)
      std::fprintf(stderr,
                   "  seeds = auto: search space %.2g letter pairs, above %.2g: the default seeds, "
                   "no stored set's index fitting the memory plan\n",
                   c.space, kAutoSpaceBound);
    else
      std::fprintf(stderr,
                   "  seeds = auto: search space %.2g letter pairs, above %.2g: set %ld, %ld seeds of "
                   "%ld bits, %s at %ld%% mutations and %ld%% indels\n",
                   c.space, kAutoSpaceBound, (long)c.set + 1, (long)c.count, (long)c.bits,
                   c.reaches ? "the least modelled processor time of the sets as sensitive as the default seeds"
                             : "the most sensitive set, none being as sensitive as the default seeds",
                   (long)gp_mutations, (long)gp_indels);
    // Printed only when a set replaced the default seeds, as there is nothing to compare
    // otherwise. The three loops run over the same k, so the k-th sensitivity, length and default
    // sensitivity belong together.
    if (c.heavy) {
      std::fprintf(stderr, "  seeds = auto: modelled sensitivity");
      for (int32_t k = 0; k < kAutoLengthCount; ++k)
        std::fprintf(stderr, "%s%.3f", k ? ", " : " ", c.sensitivity[k]);
      std::fprintf(stderr, " at");
      for (int32_t k = 0; k < kAutoLengthCount; ++k)
        std::fprintf(stderr, "%s%ld", k ? ", " : " ", (long)AutoModelLength(k));
      std::fprintf(stderr, " columns (default seeds");
      for (int32_t k = 0; k < kAutoLengthCount; ++k)
        std::fprintf(stderr, "%s%.3f", k ? ", " : " ", c.sensitivity_default[k]);
      std::fprintf(stderr,
                   "), %.2g chance hits per strand (default seeds %.2g), "
                   "%.3g s of processor time per strand (default seeds %.3g s)\n",
                   c.chance, c.chance_default, c.cost, c.cost_default);
    }
  }
  std::fprintf(stderr,
               " original substitution costs (match,mismatch,transition,other) = %ld,%ld,%ld,%ld\n",
               (long)gp_costs[0], (long)gp_costs[1], (long)gp_costs[2], (long)gp_costs[3]);
  for (int i = 0; i < 4; ++i)
    std::fprintf(stderr, "\t%2ld,%2ld,%2ld,%2ld\n", (long)gp_substitution[i][0],
                 (long)gp_substitution[i][1], (long)gp_substitution[i][2],
                 (long)gp_substitution[i][3]);
  std::fprintf(stderr, "  gap costs (open,extend) = %ld,%ld\n", (long)gp_gap_open,
               (long)gp_gap_extend);
  std::fprintf(stderr, "  x-drop cost = %ld\n", (long)gp_xdrop);
  std::fprintf(stderr, "  mutation rate = %ld%%\n", (long)gp_mutations);
  std::fprintf(stderr, "  indels rate = %ld%%\n", (long)gp_indels);
  std::fprintf(stderr, "  tolerance  = %ld%%\n", (long)gp_alpha);
  print_limit();
  std::fprintf(stderr, "  threads = %ld\n", (long)gp_threads);
  // The most threads at work at any one time (never above -P), and all
  // the run started, waiting ones included.
  std::fprintf(stderr, "  threads at work = at most %ld at once (%ld started)\n",
               (long)BudgetHighWater(), (long)BudgetThreadsStarted());
  // The shift drops any part of a MiB: 1572864 bytes, one and a half MiB, prints as 1.
  std::fprintf(stderr, "  memory budget = %lld MiB (%s)\n", (long long)(gv_budget.bytes >> 20),
               gv_budget.source.c_str());
  if (gp_mask_repeats) {
    for (int f = 0; f < gp_nbfiles; ++f) {
      // An empty file has size 0; the test below then prints 0.0 instead of dividing by zero.
      const int64_t all = gv_seq[f].size;
      std::fprintf(stderr, "  repeat-masked letters%s = %lld of %lld (%.1f %%)\n",
                   gp_nbfiles == 1 ? "" : f == 0 ? " (first file)" : " (second file)",
                   (long long)gv_repeat_masked[f], (long long)all,
                   all > 0 ? 100.0 * (double)gv_repeat_masked[f] / (double)all : 0.0);
    }
  }
  // The line describes an island estimate, so it needs both a successful status and at least one
  // island behind the figures.
  if (gv_gapped.status == GappedStatus::ok && gv_gapped.islands > 0)
    std::fprintf(stderr,
                 "  gapped lambda = %g, K = %g (island estimate: %ld islands of score >= %ld in "
                 "%ld random pairs of %ld bp, %.2fs)\n",
                 gv_gapped.lambda, gv_gapped.K, (long)gv_gapped.islands, (long)gv_gapped.cutoff,
                 (long)gv_gapped.pairs, (long)gv_gapped.length, gv_gapped.seconds);
  // Rounds up to whole KiB, so 1025 bytes print as 2 and a small index never shows as 0. No index,
  // 0 bytes, prints nothing. With several slices the figure is that of the largest one, not their
  // sum.
  if (gv_subject_index_bytes && gv_subject_index_slices > 1)
    std::fprintf(stderr, "  subject index memory = %ld KiB (the largest of %ld slices)\n",
                 (long)((gv_subject_index_bytes + 1023) / 1024), (long)gv_subject_index_slices);
  else if (gv_subject_index_bytes)
    std::fprintf(stderr, "  subject index memory = %ld KiB\n",
                 (long)((gv_subject_index_bytes + 1023) / 1024));
}

void PrintStatistics() {
  std::fputs("* Statistical parameters\n", stderr);
  std::fprintf(stderr, "  lambda = %g\n", gp_lambda);
  std::fprintf(stderr, "  K      = %g\n", gp_k);
  std::fprintf(stderr, "  rho    = %ld\n", (long)gp_rho);
  std::fprintf(stderr, "  delta  = %ld\n", (long)gp_delta);
  print_pair(0);
  // The second pair is left out when a single chunk was selected. Otherwise it is printed even if
  // its contexts were never made, as a block of zeros.
  if (gp_nbs == 0) print_pair(1);
  std::fprintf(stderr, "     real-time spent = %ds\n", (int)gv_time_spent);
}
