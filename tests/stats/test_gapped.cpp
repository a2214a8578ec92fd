// Island estimate of the gapped lambda and K: the ungapped limit, where the
// exact values are known, determinism, and the cases it refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "core/params.h"
#include "stats/gapped.h"
#include "stats/gumbel.h"
#include "stats/islands.h"

namespace {

struct Exact {
  double lambda, K;
};

// Scoring of match / mismatch (every mismatch alike) on even composition,
// with the exact ungapped lambda and K of the score statistics.
GappedScoring scoring(int32_t match, int32_t mismatch, int32_t open, int32_t extend, Exact* x) {
  GappedScoring s;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) s.score[i][j] = i == j ? match : mismatch;
    s.query[i] = s.subject[i] = 0.25;
  }
  s.gap_open = open;
  s.gap_extend = extend;
  if (x) {
    if (!gp_substitution) gp_substitution = int_directtable(32, 32);
    const int32_t saved[4] = {gp_costs[0], gp_costs[1], gp_costs[2], gp_costs[3]};
    gp_costs[0] = match;
    gp_costs[1] = gp_costs[2] = gp_costs[3] = mismatch;
    FillSubstitutionMatrix();
    int64_t counts[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    computeFrequencies(counts);
    computePairProbabilities();
    x->lambda = computeLambda(gp_pair_probabilities);
    x->K = computeK(gp_pair_probabilities, x->lambda);
    for (int i = 0; i < 4; ++i) gp_costs[i] = saved[i];
    FillSubstitutionMatrix();
  }
  return s;
}

TEST(GappedEstimate, UngappedLimitFindsTheExactValues) {
  // Gaps dearer than any alignment of these lengths can pay for: the islands
  // are those of ungapped alignment, whose lambda and K are exact.
  Exact x;
  const GappedScoring s = scoring(1, -2, -100000, -100000, &x);
  const GappedEstimate e = EstimateGapped(s, x.lambda, x.K, 1500, 2, 7);
  ASSERT_EQ(e.status, GappedStatus::ok);
  EXPECT_GE(e.islands, kMinIslands);
  EXPECT_NEAR(e.island_lambda / x.lambda, 1.0, 0.04);
  EXPECT_NEAR(e.island_K / x.K, 1.0, 0.25);
  // The correction by the same islands without gaps is then exact.
  EXPECT_DOUBLE_EQ(e.lambda, x.lambda);
  EXPECT_DOUBLE_EQ(e.K, x.K);
}

TEST(GappedEstimate, GapsLowerLambda) {
  // With gaps an alignment can only score more: lambda drops below the
  // ungapped value, the more so as gaps get cheaper.
  Exact x;
  const GappedScoring dear = scoring(1, -2, -100000, -100000, &x);
  const GappedScoring some = scoring(1, -2, -3, -1, nullptr);
  const GappedScoring cheap = scoring(1, -2, -2, -1, nullptr);
  const double l0 = EstimateGapped(dear, x.lambda, x.K, 1500, 2, 7).lambda;
  const double l1 = EstimateGapped(some, x.lambda, x.K, 1500, 2, 7).lambda;
  const double l2 = EstimateGapped(cheap, x.lambda, x.K, 1500, 2, 7).lambda;
  EXPECT_LT(l1, l0);
  EXPECT_LT(l2, l1);
}

TEST(GappedEstimate, SameSeedSameValues) {
  Exact x;
  const GappedScoring s = scoring(2, -3, -7, -2, &x);
  const GappedEstimate a = EstimateGapped(s, x.lambda, x.K, 1000, 2, 99);
  const GappedEstimate b = EstimateGapped(s, x.lambda, x.K, 1000, 2, 99);
  const GappedEstimate c = EstimateGapped(s, x.lambda, x.K, 1000, 2, 100);
  ASSERT_EQ(a.status, GappedStatus::ok);
  EXPECT_EQ(a.lambda, b.lambda);
  EXPECT_EQ(a.K, b.K);
  EXPECT_EQ(a.islands, b.islands);
  EXPECT_NE(a.islands, c.islands);
  // The pairs aligned on several threads give the very same values.
  for (int32_t threads : {2, 3, 8}) {
    const GappedEstimate t = EstimateGapped(s, x.lambda, x.K, 1000, 3, 99, threads);
    const GappedEstimate one = EstimateGapped(s, x.lambda, x.K, 1000, 3, 99, 1);
    EXPECT_EQ(t.lambda, one.lambda) << threads;
    EXPECT_EQ(t.K, one.K) << threads;
    EXPECT_EQ(t.islands, one.islands) << threads;
  }
}

// The anti-diagonal lanes against the row programme: the same islands, so
// bit for bit the same estimate, on scorings full of ties (unit costs), the
// distant scoring set, an asymmetric matrix on a skewed composition, gaps
// cheap enough to make islands as long as the sequences, and lengths that
// leave a partial last step.
TEST(GappedEstimate, LanesFindTheRowProgrammesIslands) {
  struct Case {
    int32_t score[4][4];
    int32_t open, extend, length;
    double query[4], subject[4];
  } cases[] = {
      {{{1, -1, -1, -1}, {-1, 1, -1, -1}, {-1, -1, 1, -1}, {-1, -1, -1, 1}}, -1, -1, 1000,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
      {{{1, -1, -1, -1}, {-1, 1, -1, -1}, {-1, -1, 1, -1}, {-1, -1, -1, 1}}, -2, -1, 1003,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
      {{{5, -6, -2, -6}, {-6, 5, -6, -2}, {-2, -6, 5, -6}, {-6, -2, -6, 5}}, -20, -2, 1501,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
      {{{5, -4, -3, -4}, {-4, 5, -4, -3}, {-3, -4, 5, -4}, {-4, -3, -4, 5}}, -16, -4, 997,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
      {{{6, -5, -2, -7}, {-3, 4, -6, -1}, {-4, -8, 7, -2}, {-6, -1, -3, 5}}, -15, -5, 1200,
       {0.4, 0.1, 0.2, 0.3}, {0.15, 0.35, 0.3, 0.2}},
      {{{2, -1, -1, -1}, {-1, 2, -1, -1}, {-1, -1, 2, -1}, {-1, -1, -1, 2}}, -1, -1, 600,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
      {{{1, -2, -2, -2}, {-2, 1, -2, -2}, {-2, -2, 1, -2}, {-2, -2, -2, 1}}, -3, -1, 9,
       {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
  };
  int compared = 0;
  for (const Case& c : cases) {
    GappedScoring s;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) s.score[i][j] = c.score[i][j];
      s.query[i] = c.query[i];
      s.subject[i] = c.subject[i];
    }
    s.gap_open = c.open;
    s.gap_extend = c.extend;
    UseVectorIslands(false);
    const GappedEstimate row = EstimateGapped(s, 0.3, 0.1, c.length, 3, 20270104, 1);
    UseVectorIslands(true);
    const GappedEstimate lanes = EstimateGapped(s, 0.3, 0.1, c.length, 3, 20270104, 2);
    EXPECT_EQ(int(lanes.status), int(row.status)) << c.length;
    EXPECT_EQ(lanes.islands, row.islands) << c.length;
    EXPECT_EQ(lanes.cutoff, row.cutoff) << c.length;
    if (row.status == GappedStatus::ok) {
      ++compared;
      EXPECT_EQ(lanes.lambda, row.lambda) << c.length;
      EXPECT_EQ(lanes.K, row.K) << c.length;
      EXPECT_EQ(lanes.island_lambda, row.island_lambda) << c.length;
      EXPECT_EQ(lanes.island_K, row.island_K) << c.length;
    }
  }
  EXPECT_GE(compared, 4);
  // Lengths and costs the 32-bit cells cannot hold are left to the rows.
  std::unordered_map<uint64_t, IslandPeak> none;
  const int32_t big[4][4] = {{1 << 20, -1, -1, -1}, {-1, 1, -1, -1}, {-1, -1, 1, -1}, {-1, -1, -1, 1}};
  const std::vector<uint8_t> a(200, 0), b(200, 1);
  EXPECT_FALSE(VectorIslands(big, -1, -1, a, b, 10, &none));
  EXPECT_TRUE(none.empty());
}

TEST(GappedEstimate, RefusedCases) {
  struct Case {
    int32_t match, mismatch, open, extend, length;
    GappedStatus status;
    const char* what;
  };
  const Case cases[] = {
      {5, -1, -16, -4, 1000, GappedStatus::not_negative, "expected pair score positive"},
      {3, -1, -16, -4, 1000, GappedStatus::not_negative, "expected pair score zero"},
      {0, -1, -16, -4, 1000, GappedStatus::no_positive, "no positive score"},
      {1, -2, -1, 0, 1000, GappedStatus::linear, "free gap extension"},
      {1, -2, -7, -2, 40, GappedStatus::too_few, "too little sequence"},
  };
  for (const Case& k : cases) {
    const GappedScoring s = scoring(k.match, k.mismatch, k.open, k.extend, nullptr);
    EXPECT_EQ(EstimateGapped(s, 1.0, 0.5, k.length, 1, 3).status, k.status) << k.what;
  }
}

}  // namespace
