// Run parameters: process-wide values set by the command line before the
// first worker starts, read-only afterwards.
#pragma once
#include <cstdint>
#include <cstdio>

struct MA;
typedef int32_t (*ma_key_fn)(const MA*);

constexpr int KELP_MAX_SEEDS = 32;
constexpr int KELP_FILENAME_MAX = 16384;
constexpr const char* KELP_VERSION = "1.14";

extern int32_t gp_display;
extern int32_t gp_reverse;
extern int32_t gp_lowercase;
extern int32_t gp_quiet;         // -q: no progress, stage texts nor summary
extern int32_t gp_sort;
extern int32_t gp_sort_mode;
extern ma_key_fn gp_sort_key;
extern ma_key_fn gp_group_key;   // null for sort modes 0..3
extern FILE* gp_output;          // null until -o: results then go to stdout
extern int32_t gp_tandems;
extern int32_t gp_nbO;
extern int32_t gp_nbs;
// -S A-B: chunks A..B of the first file (1-based, inclusive), searched as
// -S 0 searches every chunk; both 0 without a range (gp_nbs is then 0).
extern int32_t gp_nbs_first;
extern int32_t gp_nbs_last;
extern int32_t gp_matrix;
extern int32_t gp_costs[4];      // match, transversion, transition, other
extern int32_t gp_gap_open;
extern int32_t gp_gap_extend;
extern int32_t** gp_substitution; // 32 x 32, indexed [row code][column code]
extern int32_t gp_max_cost;
extern int32_t gp_user_matrix;
extern double gp_lambda;
extern double gp_k;
extern int32_t gp_xdrop;
extern double gp_expectation;
extern double gp_entropy;
extern double gp_trim;
extern int32_t gp_mutations;
extern int32_t gp_indels;
extern int32_t gp_alpha;
extern double gp_mutations_fraction;
extern double gp_indels_fraction;
extern double gp_alpha_fraction;
extern int32_t gp_hitcriterion;
extern int32_t gp_threads;       // -P: threads the search may keep busy
extern int32_t gp_win_min;
extern int32_t gp_win_max;
extern double gp_window;
extern int32_t gp_rho;
extern int32_t gp_delta;
extern int32_t gp_delta_rho;
extern int32_t gp_gapped_stats;  // -g: lambda and K estimated for gapped alignments
extern int32_t gp_unique;        // -u: alignments contained in a better one dropped
extern int32_t gp_rescore;       // --rescore: every alignment scored by the columns it shows
extern int32_t gp_ids;           // -N: every form names sequences by their identifier
extern int32_t gp_best;          // -B: 0 off, 1 one placement per query region, 2 per query and subject region
// --min-identity, --min-length: alignments below either dropped after -u
// (0: no filter).
extern double gp_min_identity;   // percent of matches among alignment columns
extern int32_t gp_min_length;    // alignment columns
extern int32_t gp_net;           // --net: form 10 writes the chains of the subject-side net
extern int32_t gp_mask_repeats;  // -R: tandem repeats start no seed
extern int32_t gp_soft_clip;     // --soft-clip: SAM records keep the whole query, soft clipped
extern int32_t gp_cs;            // --cs: 0 no cs tag in PAF, 1 short form, 2 long (=ACGT runs)
extern int32_t gp_eqx;           // --eqx: PAF CIGAR with =/X instead of M
extern int32_t gp_mapq;          // --mapq: PAF column 12 the mapping quality instead of 255
extern const char* gp_output_name;   // the last -o name, null without -o
extern const char* gp_command_line;  // the arguments as one line (SAM @PG CL)
// How query chunks meet the subject: 0 by the cost rule of the hit stream,
// 1 always by a full scan, 2 by their seed hits wherever possible. Only the
// test switch KELP_HIT_PATH (scan, stream) sets 1 or 2.
extern int32_t gp_hit_path;
// Ranges one strand's scan of a long subject chunk may run in at once, at
// most (the driver sets it from the threads left beside the scanners; 1:
// one scan); each worker's own share is Feature::scan_ranges.
extern int32_t gp_scan_ranges;
// Positions per range, 0 for the default; only the test switch
// KELP_SCAN_RANGE sets it, to force tiny ranges.
extern int32_t gp_scan_range;
// The most bytes one slice of the subject index may take while it is built
// and held (index/subject: SubjectSliceBytes); the index is then built for
// runs of whole subject chunks one after another, every query chunk
// searching each slice in turn. 0: half the machine's memory. Set before
// the first worker starts; the test switch KELP_SUBJECT_SLICE sets it to
// force small slices.
extern int64_t gp_subject_slice;
// Both strands of a query chunk read one key index when every seed is a
// palindrome (1, the default); the test switch KELP_MIRROR_INDEX=0 gives
// each strand its own, for the cases that prove the two agree.
extern int32_t gp_mirror_index;
// Store of the scanner's diagonal slots: 0 by the query chunk's length,
// 1 the direct table, 2 the compact one.  Only the test switch
// KELP_DIAG_STORE (direct, compact) sets 1 or 2.
extern int32_t gp_diag_store;
// 1 when the memory plan chose the compact store for every scan (with
// gp_diag_store 0).
extern int32_t gp_diag_compact;
// --memory: the budget in bytes, 0 for three quarters of what the machine
// and the process's limits allow.
extern int64_t gp_memory;
// --plan: the memory plan is written instead of searching.
extern int32_t gp_plan;
// 1 when the run compares one file of a single chunk with itself: the self
// scanners search it, and where one buffer is both sequences (its forward
// strand) equal indices are one letter, never paired with itself. In every
// other run a chunk meets itself as it would meet a copy of itself. The
// driver sets it once the files are read.
extern int32_t gp_self_chunk;

// Seed table (normalised and sorted by span, shortest first).
extern char* gp_motif[KELP_MAX_SEEDS];
extern int32_t gp_seed_weight[KELP_MAX_SEEDS];
extern int32_t gp_seed_span[KELP_MAX_SEEDS];
extern int32_t gp_seed_count;
extern int32_t gp_span_min;
// -p auto: the seeds are chosen from the sizes compared once the files
// are read (index/autoseeds).
extern int32_t gp_seeds_auto;

// Statistics tables (filled by the score statistics at start-up).
extern double** gp_composition;          // 2 x 4: row 0 first file, row 1 second
extern double** gp_pair_probabilities;   // 4 x 4
extern double** gp_word_probabilities;   // 64 x 64

// Input file names, in command-line order.
extern char gp_filename[2][KELP_FILENAME_MAX];
extern int32_t gp_nbfiles;

// The stream results go to: gp_output, or stdout without -o.
FILE* results_stream();

int32_t** int_directtable(int32_t rows, int32_t cols);
double** double_directtable(int32_t rows, int32_t cols);

// Built-in scoring sets of -M: match, transversion, transition, other, gap
// open, gap extend.
constexpr int kScoringSetCount = 6;
extern const int32_t kScoringSets[kScoringSetCount][6];

// The 32 x 32 substitution matrix from gp_costs, or from 16 ACGT values;
// both raise gp_max_cost to the largest absolute cost they write.
void FillSubstitutionMatrix();
// The cores this process may run on (its CPU affinity set), at most 64:
// the default of -P.
int32_t AvailableCores();
void FillFullMatrix(const int32_t s[16]);
