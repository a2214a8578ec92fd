// Run parameters: their storage and defaults, and the tables they own
// (the substitution matrix and the statistics tables).
#include "core/params.h"

#include <algorithm>
#include <cstdlib>

#include <sched.h>

#include "core/fail.h"

int32_t gp_display = 1;
int32_t gp_reverse = 2;
int32_t gp_lowercase = 0;
int32_t gp_quiet = 0;
int32_t gp_sort = 70;
int32_t gp_sort_mode = 7;
ma_key_fn gp_sort_key = nullptr;   // set at start-up from the sort tables
ma_key_fn gp_group_key = nullptr;
FILE* gp_output = nullptr;
int32_t gp_tandems = 16;
int32_t gp_nbO = 1000000;
int32_t gp_nbs = 0;
int32_t gp_nbs_first = 0;
int32_t gp_nbs_last = 0;
int32_t gp_matrix = 3;
int32_t gp_costs[4] = {5, -4, -3, -4};
int32_t gp_gap_open = -16;
int32_t gp_gap_extend = -4;
int32_t** gp_substitution = nullptr;
int32_t gp_max_cost = 0;
int32_t gp_user_matrix = 0;
double gp_lambda = -1.0;
double gp_k = -1.0;
int32_t gp_xdrop = 25;
double gp_expectation = 10.0;
double gp_entropy = 2.8;
double gp_trim = 0.001;
int32_t gp_mutations = 25;
int32_t gp_indels = 8;
int32_t gp_alpha = 5;
double gp_mutations_fraction = 0.25;
double gp_indels_fraction = 0.08;
double gp_alpha_fraction = 0.05;
int32_t gp_hitcriterion = 2;
int32_t gp_threads = 1;
int32_t gp_hit_path = 0;
int32_t gp_scan_ranges = 1;
int32_t gp_scan_range = 0;
int64_t gp_subject_slice = 0;
int32_t gp_mirror_index = 1;
int32_t gp_self_chunk = 0;
int32_t gp_diag_store = 0;
int32_t gp_diag_compact = 0;
int64_t gp_memory = 0;
int32_t gp_plan = 0;
int32_t gp_win_min = 64;
int32_t gp_win_max = 65536;
double gp_window = 16.0;
int32_t gp_rho = 0;
int32_t gp_delta = 0;
int32_t gp_delta_rho = 0;
int32_t gp_gapped_stats = 0;
int32_t gp_unique = 0;
int32_t gp_rescore = 0;
int32_t gp_seeds_auto = 0;
int32_t gp_ids = 0;
int32_t gp_best = 0;
double gp_min_identity = 0.0;
int32_t gp_min_length = 0;
int32_t gp_net = 0;
int32_t gp_mask_repeats = 0;
int32_t gp_soft_clip = 0;
int32_t gp_cs = 0;
int32_t gp_eqx = 0;
int32_t gp_mapq = 0;
const char* gp_output_name = nullptr;
const char* gp_command_line = "";

char* gp_motif[KELP_MAX_SEEDS];
int32_t gp_seed_weight[KELP_MAX_SEEDS];
int32_t gp_seed_span[KELP_MAX_SEEDS];
int32_t gp_seed_count = 0;
int32_t gp_span_min = 0;

double** gp_composition = nullptr;
double** gp_pair_probabilities = nullptr;
double** gp_word_probabilities = nullptr;

char gp_filename[2][KELP_FILENAME_MAX];
int32_t gp_nbfiles = 0;

FILE* results_stream() { return gp_output ? gp_output : stdout; }

// Set 5 scores transitions near a match and transversions far below, with
// dearer gap openings and cheaper extensions: it keeps positive the segments
// of distant homology (about 55 % identity, transitions dominating) that set
// 3 scores negative.
const int32_t kScoringSets[kScoringSetCount][6] = {
    {1, -3, -2, -3, -8, -2},   {2, -3, -2, -3, -12, -4}, {3, -3, -2, -3, -16, -4},
    {5, -4, -3, -4, -16, -4},  {5, -4, -2, -4, -16, -4}, {5, -6, -2, -6, -20, -2},
};

namespace {

// Codes 0..5 and 16..21: A, C, G, T, R, Y in either case.
bool base_like(int code) { return (code & 15) < 6; }

// |v| never overflows: the costs are kept within +-2147483647.
void raise_max_cost(int32_t v) {
  const int32_t a = v < 0 ? -v : v;
  if (a > gp_max_cost) gp_max_cost = a;
}

// U and u score as T: copy column 3 / row 3, which row-major order has
// already written.
void copy_u_as_t(int i, int j) {
  const bool ui = i == 7 || i == 23;
  const bool uj = j == 7 || j == 23;
  if (ui && uj)
    gp_substitution[i][j] = gp_substitution[3][3];
  else if (uj)
    gp_substitution[i][j] = gp_substitution[i][3];
  else if (ui)
    gp_substitution[i][j] = gp_substitution[3][j];
}

}  // namespace

void FillFullMatrix(const int32_t s[16]) {
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) {
      // Codes fold modulo 4, so case makes no difference: row 18 and column 1 read s[4 * 2 + 1] =
      // s[9]. A pair with any other code gets minus the gp_max_cost reached so far.
      const int32_t v = base_like(i) && base_like(j) ? s[4 * (i % 4) + (j % 4)] : -gp_max_cost;
      gp_substitution[i][j] = v;
      raise_max_cost(v);
      copy_u_as_t(i, j);
    }
}

namespace {

// One block: the row pointers, then the cells (aligned: both are 4 or 8
// bytes and the pointers come first). Both table kinds share the message.
template <typename T>
T** direct_table(int32_t rows, int32_t cols) {
  // A negative count must stop here, since the casts below would turn it into a huge size.
  if (rows < 0 || cols < 0) fail_allocation("itable", "int_directtable()");
  const size_t r = (size_t)rows, c = (size_t)cols;
  size_t cells_bytes = 0, bytes = 0;
  // The extra byte keeps an empty table from asking malloc for 0 bytes, where a null result need
  // not mean failure. With 8-byte pointers, 32 x 32 int32_t cells take 4096 + 256 + 1 = 4353
  // bytes.
  if (__builtin_mul_overflow(r * c, sizeof(T), &cells_bytes) ||
      __builtin_add_overflow(cells_bytes, r * sizeof(T*) + 1, &bytes))
    fail_allocation("itable", "int_directtable()");
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) fail_allocation("itable", "int_directtable()");
  T** table = reinterpret_cast<T**>(block);
  T* cells = reinterpret_cast<T*>(block + r * sizeof(T*));
  // Rows point into the same block, so one free of the table releases everything. The cells are
  // left uninitialised.
  for (size_t i = 0; i < r; ++i) table[i] = cells + i * c;
  return table;
}

}  // namespace

int32_t** int_directtable(int32_t rows, int32_t cols) { return direct_table<int32_t>(rows, cols); }

double** double_directtable(int32_t rows, int32_t cols) { return direct_table<double>(rows, cols); }

void FillSubstitutionMatrix() {
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) {
      int32_t v = gp_costs[3];
      if (base_like(i) && base_like(j)) {
        // Modulo 16 ignores case. Purines have even codes and pyrimidines odd ones, so equal
        // parity means a transition: A (0) with G (2) costs gp_costs[2], A with C (1) gp_costs[1].
        if (i % 16 == j % 16)
          v = gp_costs[0];
        else if (i % 2 == j % 2)
          v = gp_costs[2];
        else
          v = gp_costs[1];
      }
      gp_substitution[i][j] = v;
      raise_max_cost(v);
      copy_u_as_t(i, j);
    }
}

int32_t AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int32_t n = 1;
  // If the call fails, n stays 1 and the run falls back to a single thread.
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  return std::clamp(n, 1, 64);
}
