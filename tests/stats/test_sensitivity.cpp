// Seed sensitivity model: rho and delta from the mutation, indel and
// tolerance rates and the weight of the first seed.
#include <cstdio>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "stats/sensitivity.h"
#include "../case_name.h"

namespace {

struct ModelCase {
  int mutations, indels, alpha, weight;  // percentages and bits
  int32_t rho, delta;
};

class Tolerances : public ::testing::TestWithParam<ModelCase> {};

// The driver's calling order: rho from the match probability and half the
// weight, then delta from rho.
TEST_P(Tolerances, RhoAndDelta) {
  const ModelCase& c = GetParam();
  const int32_t rho = waiting_time_distrib_2(1 - c.mutations / 100.0, c.weight / 2, c.alpha / 100.0);
  EXPECT_EQ(rho, c.rho);
  EXPECT_EQ(compute_delta(c.indels / 100.0, rho, c.alpha / 100.0), c.delta);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tolerances,
    ::testing::Values(ModelCase{25, 8, 5, 18, 135, 6},   // defaults
                      ModelCase{10, 8, 5, 18, 36, 3},
                      ModelCase{25, 8, 1, 18, 204, 10},
                      ModelCase{30, 10, 5, 18, 225, 9},
                      ModelCase{25, 8, 5, 22, 256, 9},
                      ModelCase{25, 8, 5, 19, 135, 6},   // odd weight: k = 9 as well
                      // No mutation: the first run of k matches ends at k, so rho = k + 1.
                      ModelCase{0, 8, 5, 18, 10, 2},
                      ModelCase{0, 8, 5, 6, 4, 1},
                      // No indel: the walk never moves.
                      ModelCase{25, 0, 5, 18, 135, 0},
                      ModelCase{0, 0, 5, 18, 10, 0}),
    [](const auto& info) {
      const ModelCase& c = info.param;
      char t[64];
      std::snprintf(t, sizeof t, "m%d_i%d_a%d_w%d", c.mutations, c.indels, c.alpha, c.weight);
      return CaseName(info.index, t);
    });

// With these rates the 95% quantile of the waiting time lies near 1e18
// positions: the tolerance stops at its bound, with a warning.
TEST(Tolerances, VeryHighMutationRateIsBounded) {
  ::testing::internal::CaptureStderr();
  const int32_t rho = waiting_time_distrib_2(0.01, 9, 0.05);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rho, KELP_MAX_RHO);
  EXPECT_EQ(err,
            "* Warning : \"the mutation rate is too high for the seed weight : rho is limited to "
            "16384\" \n");
}

TEST(Tolerances, ReachedQuantileWritesNoWarning) {
  ::testing::internal::CaptureStderr();
  waiting_time_distrib_2(0.75, 9, 0.05);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(RandomWalk, SmallWalksByHand) {
  const double pi = 0.2;
  struct {
    int32_t n;
    std::vector<double> cells;
  } cases[] = {
      {0, {1.0}},
      {1, {0.1, 0.8, 0.1}},
      // (0.1 x^-1 + 0.8 + 0.1 x)^2
      {2, {0.01, 0.16, 0.66, 0.16, 0.01}},
  };
  for (const auto& c : cases) {
    double* d = randomwalk_probability_of_pos3(pi, c.n);
    for (size_t j = 0; j < c.cells.size(); ++j)
      EXPECT_NEAR(d[j], c.cells[j], 1e-15) << "n " << c.n << " cell " << j;
    std::free(d);
  }
}

// Every power is a distribution, symmetric about no shift; with pi = 1 the
// walk moves at every step, so the parity of the position is that of n.
TEST(RandomWalk, LongWalkIsASymmetricDistribution) {
  for (double pi : {0.08, 1.0}) {
    const int32_t n = 135;
    double* d = randomwalk_probability_of_pos3(pi, n);
    double sum = 0;
    for (int32_t j = 0; j <= 2 * n; ++j) {
      sum += d[j];
      EXPECT_NEAR(d[j], d[2 * n - j], 1e-15);
      if (pi == 1.0 && (j - n) % 2 == 0) {
        EXPECT_EQ(d[j], 0.0) << j;
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    std::free(d);
  }
}

TEST(PowerInt, RepeatedSquaring) {
  struct {
    double x;
    int32_t n;
    double expected;
  } cases[] = {{2, 0, 1}, {2, 1, 2}, {2, 10, 1024}, {0.5, 3, 0.125}, {0.75, 9, 0.07508468627929688},
               {0, 0, 1}, {0, 5, 0}};
  for (const auto& c : cases) EXPECT_EQ(power_int(c.x, c.n), c.expected) << c.x << "^" << c.n;
}

}  // namespace

namespace {

// The simulated waiting time of a seed set meets the exact one of a single
// contiguous seed, and more seeds, or transitions that '@' accepts, wait
// less.
TEST(SeedSetWaitingTime, MeetsTheExactModelAndShrinksWithMoreSeeds) {
  const char* contiguous[] = {"#########"};
  for (double pm : {0.10, 0.25, 0.30}) {
    const int32_t exact = waiting_time_distrib_2(1 - pm, 9, 0.05);
    const int32_t est = seed_set_waiting_time(contiguous, 1, 1 - pm, 0.0, 0.0, 0.05);
    EXPECT_NEAR(est, exact, 0.05 * exact) << pm;
  }
  const char* one[] = {"###-#@-##@##-###"};
  const char* two[] = {"###-#@-##@##-###", "###--#-#--#-###-###"};
  const int32_t w1 = seed_set_waiting_time(one, 1, 0.75, 0.125, 0.0, 0.05);
  EXPECT_LT(seed_set_waiting_time(two, 2, 0.75, 0.125, 0.0, 0.05), w1);
  EXPECT_LT(w1, seed_set_waiting_time(one, 1, 0.75, 0.0, 0.0, 0.05));
  EXPECT_GT(seed_set_waiting_time(one, 1, 0.75, 0.125, 0.08, 0.05), w1);
  EXPECT_EQ(seed_set_waiting_time(two, 2, 0.75, 0.125, 0.08, 0.05),
            seed_set_waiting_time(two, 2, 0.75, 0.125, 0.08, 0.05));
}

}  // namespace
