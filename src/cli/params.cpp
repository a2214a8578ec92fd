// STUB: to be replaced by the real implementation.
#include "cli/params.h"
int32_t gp_display = 1, gp_reverse = 2, gp_lowercase = 0, gp_sort = 70, gp_sort_mode = 7;
ma_key_fn gp_sort_key = nullptr, gp_group_key = nullptr;
FILE* gp_output = nullptr;
int32_t gp_tandems = 16, gp_nbO = 1000000, gp_nbs = 0, gp_matrix = 3;
// In the order match, mismatch, transition, other, which is how PrintParameters labels them.
int32_t gp_costs[4] = {5, -4, -3, -4};
int32_t gp_gap_open = -16, gp_gap_extend = -4;
int32_t** gp_substitution = nullptr;
int32_t gp_max_cost = 0, gp_user_matrix = 0;
double gp_lambda = -1.0, gp_k = -1.0;
int32_t gp_xdrop = 25;
double gp_expectation = 10.0, gp_entropy = 2.8, gp_trim = 0.001;
int32_t gp_mutations = 25, gp_indels = 8, gp_alpha = 5;
// The percentages of the line above divided by 100: 25 gives 0.25, 8 gives 0.08 and 5 gives 0.05.
// Both forms are spelled out, so a changed default must be edited in both lines.
double gp_mutations_fraction = 0.25, gp_indels_fraction = 0.08, gp_alpha_fraction = 0.05;
int32_t gp_hitcriterion = 2, gp_win_min = 64, gp_win_max = 65536;
double gp_window = 16.0;
int32_t gp_rho = 0, gp_delta = 0, gp_delta_rho = 0;
char* gp_motif[KELP_MAX_SEEDS];
// Parallel to gp_motif: one index stands for the same seed in all three arrays, and
// PrintParameters reads just the first gp_seed_count entries.
int32_t gp_seed_weight[KELP_MAX_SEEDS], gp_seed_span[KELP_MAX_SEEDS];
int32_t gp_seed_count = 0, gp_span_min = 0;
double** gp_composition = nullptr;
double** gp_pair_probabilities = nullptr;
double** gp_word_probabilities = nullptr;
char gp_filename[2][KELP_FILENAME_MAX];
int32_t gp_nbfiles = 0;
// Falls back to standard output while gp_output is null. FinishResults resets gp_output after
// closing the file, so a later call gets stdout and not a closed stream.
FILE* results_stream() { return gp_output ? gp_output : stdout; }
int32_t** int_directtable(int32_t, int32_t) { return nullptr; }
double** double_directtable(int32_t, int32_t) { return nullptr; }
void FillSubstitutionMatrix() {}
void InitParameters() {}
void ParseArguments(int, char**) {}
void ShowUsage() { __builtin_trap(); }
void FatalArgumentError(const char*, const char*, const char*) { __builtin_trap(); }
void ReadIntArgument(int, char**, int*, int32_t*, int32_t, int32_t) {}
void ReadRealArgument(int, char**, int*, double*, double, double) {}
void ReadIntPairArgument(int, char**, int*, int32_t*, int32_t, int32_t, int32_t*, int32_t, int32_t) {}
