// Gapped Karlin-Altschul parameters estimated by the island method: local
// alignment of seeded random sequences of the run's composition, the peak
// score of every island (cells sharing one alignment start) above a cut-off,
// lambda by maximum likelihood on their geometric tail, K from their count.
#pragma once
#include <cstdint>

enum class GappedStatus : int {
  ok = 0,
  not_negative,   // the expected score of an aligned pair is not negative
  no_positive,    // no pair that occurs has a positive score
  too_few,        // too few islands reach the cut-off
  linear,         // islands as long as the sequences: gaps too cheap
};

struct GappedScoring {
  int32_t score[4][4];  // A/C/G/T, [query letter][subject letter]
  int32_t gap_open;     // cost of a gap's first column (negative)
  int32_t gap_extend;   // cost of each further column (negative)
  double query[4];      // letter frequencies of each side
  double subject[4];
};

struct GappedEstimate {
  GappedStatus status;
  double lambda;
  double K;
  int64_t cutoff;     // islands counted have a peak score >= cutoff
  int64_t islands;    // how many did
  int32_t length;     // of each random sequence
  int32_t pairs;      // random sequence pairs aligned
  double seconds;     // wall time of the estimate
  double island_lambda, island_K;  // before the ungapped correction
};

// Fewer islands than this give lambda and K too loose to use.
constexpr int64_t kMinIslands = 200;

// ok, or why no estimate can be made for this scoring at all.
GappedStatus GappedScoringStatus(const GappedScoring& s);
// The estimate on `pairs` pairs of random sequences of `length` letters,
// drawn from a generator started at `seed` (the same arguments give the same
// values, whatever the number of threads the pairs are aligned on), corrected
// by the exact ungapped lambda_u and K_u of the same scoring.
GappedEstimate EstimateGapped(const GappedScoring& s, double lambda_u, double K_u,
                              int32_t length, int32_t pairs, uint64_t seed, int32_t threads = 1);

// The run's estimate: scoring from gp_substitution, gp_gap_open,
// gp_gap_extend and gp_composition; stores lambda and K in gp_lambda and
// gp_k, or ends the run with the statistics error.
void computeGappedParameters();
// What the run's estimate found, for the summary (status ok once computed).
extern GappedEstimate gv_gapped;
