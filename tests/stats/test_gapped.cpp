// Island estimate of the gapped lambda and K: the ungapped limit, where the
// exact values are known, determinism, and the cases it refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "core/params.h"
#include "stats/gapped.h"
#include "stats/gumbel.h"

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
