// libFuzzer target for the option parser. The input is split at line feeds
// into at most 64 command-line words; the parameters are put back to their
// start-up values before every input. The working folder holds two small
// FASTA files, a.fa and b.fa, that the words may name. Every '/' becomes '_'
// so that -o can only create files inside that folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/fail.h"
#include "core/params.h"
#include "sandbox.h"
#include "seq/fasta.h"

namespace {

// Feeds arbitrary command lines to ParseArguments and aborts when a parse that returned leaves a
// parameter out of range. Start-up runs once: it enters the sandbox, writes the input files,
// initialises the parameters and saves them in g_start. Each input is then cut into words, the
// globals are restored from g_start, and the parser runs with its exits turned into exceptions.
// Files created on the way are removed at the end, so that a result depends on its own input
// alone.
const char* const kFiles[] = {"a.fa", "b.fa"};
// Does not count the program name: argv holds at most 65 strings, and input beyond the last word
// is ignored.
constexpr size_t kMaxWords = 64;

// Everything the parser may change, as it is after start-up.
struct Snapshot {
  int32_t display, reverse, lowercase, sort, sort_mode;
  ma_key_fn sort_key, group_key;
  int32_t tandems, nbO, nbs, nbs_first, nbs_last, matrix, costs[4], gap_open, gap_extend;
  int32_t max_cost, user_matrix;
  double lambda, k;
  int32_t xdrop;
  double expectation, entropy, trim;
  int32_t mutations, indels, alpha;
  double mutations_fraction, indels_fraction, alpha_fraction;
  int32_t hitcriterion, win_min, win_max, gapped_stats, unique, best, rescore;
  double min_identity;
  int32_t min_length, net, soft_clip, cs, eqx, mapq;
  int64_t memory;
  int32_t plan;
  double window;
  // Held as copies, not pointers, because the patterns in the seed table are freed when they are
  // replaced.
  std::string motif[KELP_MAX_SEEDS];
  int32_t seed_weight[KELP_MAX_SEEDS], seed_span[KELP_MAX_SEEDS], seed_count, span_min;
  int32_t substitution[32][32];
  int8_t not_indexable[32];
};
// Written once at start-up and only read afterwards.
Snapshot g_start;

// A parameter needs its field, a line here and one in restore. If one is left out, a value set by
// one input leaks into the next and a crash may not repeat from its input alone.
void save(Snapshot& s) {
  s.display = gp_display, s.reverse = gp_reverse, s.lowercase = gp_lowercase;
  s.sort = gp_sort, s.sort_mode = gp_sort_mode, s.sort_key = gp_sort_key;
  s.group_key = gp_group_key, s.tandems = gp_tandems, s.nbO = gp_nbO, s.nbs = gp_nbs;
  s.nbs_first = gp_nbs_first, s.nbs_last = gp_nbs_last;
  s.matrix = gp_matrix;
  std::memcpy(s.costs, gp_costs, sizeof s.costs);
  s.gap_open = gp_gap_open, s.gap_extend = gp_gap_extend, s.max_cost = gp_max_cost;
  s.user_matrix = gp_user_matrix, s.lambda = gp_lambda, s.k = gp_k, s.xdrop = gp_xdrop;
  s.expectation = gp_expectation, s.entropy = gp_entropy, s.trim = gp_trim;
  s.mutations = gp_mutations, s.indels = gp_indels, s.alpha = gp_alpha;
  s.mutations_fraction = gp_mutations_fraction, s.indels_fraction = gp_indels_fraction;
  s.alpha_fraction = gp_alpha_fraction, s.hitcriterion = gp_hitcriterion;
  s.win_min = gp_win_min, s.win_max = gp_win_max, s.window = gp_window;
  s.gapped_stats = gp_gapped_stats, s.unique = gp_unique, s.best = gp_best;
  s.rescore = gp_rescore;
  s.min_identity = gp_min_identity, s.min_length = gp_min_length, s.net = gp_net;
  s.soft_clip = gp_soft_clip, s.cs = gp_cs, s.eqx = gp_eqx, s.mapq = gp_mapq;
  s.memory = gp_memory, s.plan = gp_plan;
  // A missing pattern is kept as an empty string, which restore turns back into a null pointer.
  for (int i = 0; i < KELP_MAX_SEEDS; ++i) s.motif[i] = gp_motif[i] ? gp_motif[i] : "";
  std::memcpy(s.seed_weight, gp_seed_weight, sizeof s.seed_weight);
  std::memcpy(s.seed_span, gp_seed_span, sizeof s.seed_span);
  s.seed_count = gp_seed_count, s.span_min = gp_span_min;
  // The table is reached through row pointers, so the values are copied row by row; copying the
  // pointers would save nothing.
  for (int i = 0; i < 32; ++i) std::memcpy(s.substitution[i], gp_substitution[i], 32 * sizeof(int32_t));
  std::memcpy(s.not_indexable, not_indexable, sizeof s.not_indexable);
}

void restore(const Snapshot& s) {
  gp_display = s.display, gp_reverse = s.reverse, gp_lowercase = s.lowercase;
  gp_sort = s.sort, gp_sort_mode = s.sort_mode, gp_sort_key = s.sort_key;
  gp_group_key = s.group_key, gp_tandems = s.tandems, gp_nbO = s.nbO, gp_nbs = s.nbs;
  gp_nbs_first = s.nbs_first, gp_nbs_last = s.nbs_last;
  gp_matrix = s.matrix;
  std::memcpy(gp_costs, s.costs, sizeof s.costs);
  gp_gap_open = s.gap_open, gp_gap_extend = s.gap_extend, gp_max_cost = s.max_cost;
  gp_user_matrix = s.user_matrix, gp_lambda = s.lambda, gp_k = s.k, gp_xdrop = s.xdrop;
  gp_expectation = s.expectation, gp_entropy = s.entropy, gp_trim = s.trim;
  gp_mutations = s.mutations, gp_indels = s.indels, gp_alpha = s.alpha;
  gp_mutations_fraction = s.mutations_fraction, gp_indels_fraction = s.indels_fraction;
  gp_alpha_fraction = s.alpha_fraction, gp_hitcriterion = s.hitcriterion;
  gp_win_min = s.win_min, gp_win_max = s.win_max, gp_window = s.window;
  gp_gapped_stats = s.gapped_stats, gp_unique = s.unique, gp_best = s.best;
  gp_rescore = s.rescore;
  gp_min_identity = s.min_identity, gp_min_length = s.min_length, gp_net = s.net;
  gp_soft_clip = s.soft_clip, gp_cs = s.cs, gp_eqx = s.eqx, gp_mapq = s.mapq;
  gp_memory = s.memory, gp_plan = s.plan;
  // The seed table owns its patterns (malloc'd, replaced with free).
  for (int i = 0; i < KELP_MAX_SEEDS; ++i) {
    std::free(gp_motif[i]);
    // The copy comes from strdup, so that the next free, here or on replacement, matches its
    // allocation.
    gp_motif[i] = s.motif[i].empty() ? nullptr : strdup(s.motif[i].c_str());
  }
  std::memcpy(gp_seed_weight, s.seed_weight, sizeof s.seed_weight);
  std::memcpy(gp_seed_span, s.seed_span, sizeof s.seed_span);
  gp_seed_count = s.seed_count, gp_span_min = s.span_min;
  for (int i = 0; i < 32; ++i) std::memcpy(gp_substitution[i], s.substitution[i], 32 * sizeof(int32_t));
  std::memcpy(not_indexable, s.not_indexable, sizeof s.not_indexable);
  // The results of a parse, output and file names, are cleared to fixed values rather than taken
  // from the snapshot.
  gp_output = nullptr;
  std::memset(gp_filename, 0, sizeof gp_filename);
  gp_nbfiles = 0;
}

// libFuzzer records the abort as a crash and keeps the input. As this never returns, later checks
// can rely on earlier ones, such as a pattern not being null before its length is taken.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "parameters out of their ranges after a successful parse: %s\n", what);
  std::abort();
}

// A parse that returns must leave every parameter inside its documented range.
void check_ranges() {
  // Checked first, since the count bounds the loop over the names.
  if (gp_nbfiles < 1 || gp_nbfiles > 2) broken("file count");
  for (int i = 0; i < gp_nbfiles; ++i)
    if (std::memchr(gp_filename[i], '\0', KELP_FILENAME_MAX) == nullptr) broken("file name");
  if (gp_display < 0 || gp_display > 12) broken("-d");
  // Net is either off, or 1 together with display 10.
  if (gp_net != 0 && (gp_net != 1 || gp_display != 10)) broken("--net");
  if (gp_reverse < 0 || gp_reverse > 2) broken("-r");
  // The tens digit is the mode and the last digit runs from 0 to 8: 47 needs mode 4, while 49 is
  // refused.
  if (gp_sort < 0 || gp_sort > 89 || gp_sort % 10 == 9 || gp_sort_mode != gp_sort / 10) broken("-s");
  if (gp_sort_key == nullptr) broken("-s key");
  if (gp_tandems < 0 || gp_nbO < 1 || gp_nbs < 0) broken("-T/-O/-S");
  if ((gp_gapped_stats != 0 && gp_gapped_stats != 1) || (gp_unique != 0 && gp_unique != 1))
    broken("-g/-u");
  if (gp_rescore != 0 && gp_rescore != 1) broken("--rescore");
  if (gp_best < 0 || gp_best > 3) broken("-B");
  // Written as the negation of being inside the range, so that a NaN, which fails every
  // comparison, is caught too. The floating-point checks further down do the same.
  if (!(gp_min_identity >= 0 && gp_min_identity <= 100) || gp_min_length < 0)
    broken("--min-identity/--min-length");
  if (gp_cs < 0 || gp_cs > 2 || (gp_eqx != 0 && gp_eqx != 1) || (gp_mapq != 0 && gp_mapq != 1) ||
      (gp_soft_clip != 0 && gp_soft_clip != 1))
    broken("--cs/--eqx/--mapq/--soft-clip");
  if (gp_memory < 0 || (gp_plan != 0 && gp_plan != 1)) broken("--memory/--plan");
  // A range 1 <= A, B, with -S 0; or no range at all.
  if (!(gp_nbs_first == 0 && gp_nbs_last == 0) &&
      (gp_nbs_first < 1 || gp_nbs_last < 1 || gp_nbs != 0))
    broken("-S range");
  if (gp_xdrop < 0 || gp_xdrop > 100) broken("-X");
  if (!(gp_expectation >= 1e-100 && gp_expectation <= 1e10)) broken("-E");
  if (!(gp_entropy >= 0 && gp_entropy <= 6)) broken("-e");
  if (!(gp_trim >= 0 && gp_trim <= 1e100)) broken("-t");
  if (!(gp_window >= 0 && gp_window <= 1e16)) broken("-w");
  if (gp_mutations < 0 || gp_mutations > 99 || gp_indels < 0 || gp_indels > 100 || gp_alpha < 1 ||
      gp_alpha > 99)
    broken("-m/-i/-a");
  if (gp_hitcriterion < 1 || gp_hitcriterion > 2) broken("-c");
  if (gp_win_min < 0 || gp_win_max < 0) broken("-W");
  // Gap costs are stored as zero or negative scores.
  if (gp_gap_open > 0 || gp_gap_extend > 0) broken("-G sign");
  // A negative match score is accepted only when the user gave a matrix.
  if (gp_costs[0] < 0 && gp_user_matrix == 0) broken("-C match sign");
  if (gp_seed_count < 1 || gp_seed_count > KELP_MAX_SEEDS) broken("seed count");
  // The count was checked just above, so at least one seed replaces this start value.
  int32_t span_min = INT32_MAX;
  for (int i = 0; i < gp_seed_count; ++i) {
    if (gp_motif[i] == nullptr || gp_seed_span[i] < 1 || gp_seed_weight[i] < 1) broken("seed");
    // Each pattern character is one position of the span, so "##-#" must have span 4.
    if ((int32_t)std::strlen(gp_motif[i]) != gp_seed_span[i]) broken("seed span");
    if (gp_seed_span[i] < span_min) span_min = gp_seed_span[i];
  }
  // gp_span_min is derived from the seeds; recomputing it finds a parse that changed the seeds but
  // not this value.
  if (span_min != gp_span_min) broken("smallest span");
  int32_t largest = 0;
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) {
      const int32_t v = gp_substitution[i][j];
      if ((v < 0 ? -(int64_t)v : v) > largest) largest = v < 0 ? -v : v;
    }
  // gp_max_cost must be at least the largest absolute value in the matrix: a cell of -12 needs 12
  // or more. A larger bound passes.
  if (largest > gp_max_cost) broken("matrix above gp_max_cost");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Comes before the files are written, so that they land in the sandbox's folder.
  sandbox_enter();
  const unsigned char fasta[] = ">one\nACGTACGTACGTACGTACGTACGT\n";
  // One less than the array's size leaves out the string's terminating zero.
  for (const char* f : kFiles) sandbox_write_file(f, fasta, sizeof fasta - 1);
  // Without this, an option that ends the program would end the fuzzer as well.
  gv_exit_throws = true;
  InitParameters();
  save(g_start);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t n) {
  std::vector<std::string> words(1, "kelp");
  std::string w;
  // Runs one step past the last byte so that a word without a closing line feed is still stored.
  for (size_t i = 0; i <= n && words.size() <= kMaxWords; ++i) {
    if (i == n || bytes[i] == '\n') {
      // Empty words between line feeds are kept, but nothing is added after a final one:
      // "a\n\nb\n" gives "a", "" and "b".
      if (i < n || !w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(bytes[i] == '/' ? '_' : (char)bytes[i]);
    }
  }
  std::vector<char*> argv;
  // Taken only once the list is complete, since adding a word may move the strings. A zero byte
  // inside a word ends it early for the parser.
  for (std::string& s : words) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Done before the parse rather than after it, so that an input that threw halfway leaves nothing
  // behind for the next.
  restore(g_start);
  bool returned = false;
  sandbox_begin();
  try {
    ParseArguments((int)words.size(), argv.data());
    returned = true;
  } catch (const KelpExit& x) {
    // Exit statuses 0 and 1 are expected ends of a parse; another status counts as a failure, and
    // an exception of another type is not caught here.
    if (x.status != 0 && x.status != 1) std::abort();
  }
  // A parse that threw may have set only some of the parameters, so the ranges hold only after a
  // normal return.
  if (returned) check_ranges();
  sandbox_end();
  // Removes what -o created but keeps the two input files; the count must follow kFiles.
  sandbox_remove_files_except(kFiles, 2);
  return 0;
}
