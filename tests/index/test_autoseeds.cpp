// -p auto: the seeds chosen from the search space.
#include <cstdio>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "index/autoseeds.h"
#include "index/autoseeds_sets.h"
#include "index_fixture.h"
#include "../case_name.h"

namespace {

double chance(int32_t set, int32_t count, double space) {
  return space * count * std::ldexp(1.0, -kAutoSetBits[set]);
}

struct SpaceCase {
  int64_t query, subject;
  int32_t mutations, indels;
};

class AutoSeeds : public ::testing::TestWithParam<SpaceCase> {};

// Up to the bound the default pair; above it the lightest set whose chance
// hits per letter stay at the default pair's rate on a pair at the bound,
// with as many seeds as the sensitivity table asks for at the run's rates.
TEST_P(AutoSeeds, ChoiceFollowsTheSearchSpace) {
  const SpaceCase& c = GetParam();
  const AutoSeedChoice a = ChooseAutoSeeds(c.query, c.subject, c.mutations, c.indels);
  const double space = (double)c.query * (double)c.subject;
  EXPECT_DOUBLE_EQ(a.space, space);
  EXPECT_DOUBLE_EQ(a.chance_default, space * 2 / 262144.0);
  if (space <= kAutoSpaceBound) {
    EXPECT_FALSE(a.heavy);
    EXPECT_EQ(AutoSeedPatterns(a), "");
    return;
  }
  ASSERT_TRUE(a.heavy);
  EXPECT_EQ(a.bits, kAutoSetBits[a.set]);
  EXPECT_DOUBLE_EQ(a.chance, chance(a.set, a.count, space));
  EXPECT_LT(a.chance, a.chance_default);
  const double budget =
      std::sqrt(kAutoSpaceBound) / 262144.0 * ((double)c.query + (double)c.subject);
  int32_t mi = 0, ii = 0;
  while (mi + 1 < (int32_t)std::size(kAutoGridM) && kAutoGridM[mi] < c.mutations) ++mi;
  while (ii + 1 < (int32_t)std::size(kAutoGridI) && kAutoGridI[ii] < c.indels) ++ii;
  auto count_of = [&](int32_t s) {
    return kAutoSetNeed[s][mi][ii] > 0 ? (int32_t)kAutoSetNeed[s][mi][ii] : kAutoSetSeeds;
  };
  EXPECT_EQ(a.count, count_of(a.set));
  EXPECT_EQ(a.reaches, kAutoSetNeed[a.set][mi][ii] > 0);
  if (a.chance <= budget) {
    for (int32_t s = 0; s < a.set; ++s)
      EXPECT_GT(chance(s, count_of(s), space), budget) << "set " << s;
  } else {
    for (int32_t s = 0; s < kAutoSetCount; ++s)
      EXPECT_GE(chance(s, count_of(s), space), a.chance) << "set " << s;
  }
  // The patterns as -p takes them: the heavier seeds, in set order.
  const std::string p = AutoSeedPatterns(a);
  std::string want;
  for (int32_t k = 0; k < a.count; ++k) want += std::string(k ? "," : "") + kAutoSets[a.set][k];
  EXPECT_EQ(p, want);
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, AutoSeeds,
    ::testing::Values(SpaceCase{5750000, 5400000, 25, 8},    // two bacteria: default
                      SpaceCase{8388608, 8388608, 25, 8},    // exactly the bound
                      SpaceCase{8388608, 8388609, 25, 8},    // just above
                      SpaceCase{40000000, 40000000, 25, 8},  // 40 Mb pair
                      SpaceCase{80000000, 80000000, 25, 8},
                      SpaceCase{80000000, 80000000, 10, 0},  // near genomes need fewer seeds
                      SpaceCase{1000000, 3000000000, 30, 8},  // a contig against a genome
                      SpaceCase{3000000000, 3000000000, 99, 100}),  // rates past the grid
    [](const auto& info) {
      const SpaceCase& c = info.param;
      char t[96];
      std::snprintf(t, sizeof t, "q%lld_s%lld_m%d_i%d", (long long)c.query, (long long)c.subject,
                    c.mutations, c.indels);
      return CaseName(info.index, t);
    });

// The stored sets are what the option promises: spaced seeds of their key
// size, each within the weight -p accepts, each reading the same from both
// ends so that the two strands share one index.
TEST(AutoSeedSets, SeedsAreSpacedAndOfTheirKeySize) {
  for (int32_t s = 0; s < kAutoSetCount; ++s) {
    EXPECT_GE(kAutoSetBits[s], 22);
    EXPECT_LE(kAutoSetBits[s], KELP_MAX_SEED_WEIGHT);
    for (int32_t k = 0; k < kAutoSetSeeds; ++k) {
      const std::string p = kAutoSets[s][k];
      int32_t bits = 0;
      for (char c : p) bits += c == '#' ? 2 : c == '@' ? 1 : 0;
      EXPECT_EQ(bits, kAutoSetBits[s]) << p;
      EXPECT_NE(p.find('-'), std::string::npos) << p;
      EXPECT_EQ(p.front(), '#');
      EXPECT_EQ(p.back(), '#');
      EXPECT_EQ(p, std::string(p.rbegin(), p.rend()));
    }
  }
}

}  // namespace
