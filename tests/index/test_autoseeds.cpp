// -p auto: the seeds chosen from the search space.
#include <cstdio>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "index/autoseeds.h"
#include "index/autoseeds_costs.h"
#include "index/autoseeds_sets.h"
#include "index_fixture.h"
#include "../case_name.h"

namespace {

// The rule alone, over candidates written out: which one it takes.
struct PickCase {
  const char* name;
  std::vector<AutoCandidate> sets;
  int32_t want;
};

AutoCandidate reach(int32_t count, double cost) { return {count, true, true, cost, 0.0}; }
AutoCandidate shortof(int32_t count, double cost, double shortfall) {
  return {count, false, true, cost, shortfall};
}
AutoCandidate too_big(AutoCandidate c) {
  c.fits = false;
  return c;
}

class AutoPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(AutoPick, TakesTheCheapestThatReaches) {
  const PickCase& c = GetParam();
  EXPECT_EQ(PickAutoCandidate(c.sets.data(), (int32_t)c.sets.size()), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, AutoPick,
    ::testing::Values(
        PickCase{"least_cost_of_those_that_reach", {reach(5, 9), reach(3, 4), reach(2, 6)}, 1},
        // A cheaper set that falls short never wins over one that reaches.
        PickCase{"short_sets_ignored_while_one_reaches", {shortof(16, 1, 0.03), reach(8, 7)}, 1},
        PickCase{"tie_goes_to_fewer_seeds", {reach(6, 5), reach(4, 5), reach(5, 5)}, 1},
        PickCase{"tie_of_seeds_too_goes_to_the_earlier", {reach(4, 5), reach(4, 5)}, 0},
        PickCase{"none_reaches_least_short", {shortof(16, 1, 0.2), shortof(16, 9, 0.05)}, 1},
        PickCase{"none_reaches_tie_to_least_cost",
                 {shortof(16, 3, 0.05), shortof(16, 2, 0.05), shortof(16, 4, 0.05)}, 1},
        // The cheapest reaching set whose index does not fit gives way.
        PickCase{"index_must_fit", {too_big(reach(2, 1)), reach(6, 8), reach(9, 12)}, 1},
        PickCase{"reaching_sets_too_big_then_least_short",
                 {too_big(reach(2, 1)), shortof(16, 5, 0.1), shortof(16, 6, 0.04)}, 2},
        PickCase{"nothing_fits", {too_big(reach(2, 1)), too_big(shortof(16, 1, 0.1))}, -1}),
    [](const auto& info) { return CaseName(info.index, info.param.name); });

// Modelled processor seconds per strand, written out from the measured costs.
double cost_of(double query, double subject, int32_t count, int32_t bits, bool grouped) {
  const double key = grouped ? kAutoKeyCostGroupedNs : kAutoKeyCostDenseNs;
  return 1e-9 * (subject * count * key + query * subject * count * std::ldexp(1.0, -bits) * kAutoHitCostNs);
}

struct SpaceCase {
  int64_t query, subject;
  int32_t mutations, indels;
};

int32_t grid(const int32_t* g, int32_t n, int32_t rate) {
  int32_t k = 0;
  while (k + 1 < n && g[k] < rate) ++k;
  return k;
}

class AutoSeeds : public ::testing::TestWithParam<SpaceCase> {};

// Up to the bound the default pair; above it, of the stored sets whose
// first seeds reach the default pair's sensitivity at the run's rates, the
// one of least modelled time, with its seed count; when none reaches, the
// whole set that falls least short.
TEST_P(AutoSeeds, ChoiceFollowsTheSearchSpace) {
  const SpaceCase& c = GetParam();
  const AutoSeedChoice a = ChooseAutoSeeds(c.query, c.subject, c.mutations, c.indels, nullptr);
  const double q = (double)c.query, s = (double)c.subject, space = q * s;
  EXPECT_DOUBLE_EQ(a.space, space);
  EXPECT_DOUBLE_EQ(a.chance_default, space * 2 / 262144.0);
  EXPECT_NEAR(a.cost_default, cost_of(q, s, 2, 18, false), 1e-9 * a.cost_default);
  if (space <= kAutoSpaceBound) {
    EXPECT_FALSE(a.heavy);
    EXPECT_EQ(AutoSeedPatterns(a), "");
    return;
  }
  ASSERT_TRUE(a.heavy);
  const int32_t mi = grid(kAutoGridM, (int32_t)std::size(kAutoGridM), c.mutations);
  const int32_t ii = grid(kAutoGridI, (int32_t)std::size(kAutoGridI), c.indels);
  EXPECT_EQ(a.bits, kAutoSetBits[a.set]);
  EXPECT_DOUBLE_EQ(a.chance, space * a.count * std::ldexp(1.0, -a.bits));
  EXPECT_LT(a.chance, a.chance_default);
  bool any = false;
  for (int32_t k = 0; k < kAutoSetCount; ++k) any |= kAutoSetNeed[k][mi][ii] > 0;
  EXPECT_EQ(a.reaches, any);
  if (a.reaches) {
    EXPECT_EQ(a.count, kAutoSetNeed[a.set][mi][ii]);
    for (int32_t l = 0; l < kAutoLengthCount; ++l)
      EXPECT_GE(a.sensitivity[l], a.sensitivity_default[l] - kAutoSensitivityTolerance);
    for (int32_t k = 0; k < kAutoSetCount; ++k) {
      const int32_t need = kAutoSetNeed[k][mi][ii];
      if (need == 0) continue;
      const bool grouped = kAutoSetBits[k] > std::max(22.0, std::floor(std::log2(q)));
      EXPECT_GE(cost_of(q, s, need, kAutoSetBits[k], grouped) * (1 + 1e-12), a.cost) << "set " << k;
    }
  } else {
    EXPECT_EQ(a.count, kAutoSetSeeds);
  }
  // The patterns as -p takes them: the set's first seeds, in set order.
  std::string want;
  for (int32_t k = 0; k < a.count; ++k) want += std::string(k ? "," : "") + kAutoSets[a.set][k];
  EXPECT_EQ(AutoSeedPatterns(a), want);
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, AutoSeeds,
    ::testing::Values(SpaceCase{5750000, 5400000, 25, 8},    // two bacteria: default
                      SpaceCase{8388608, 8388608, 25, 8},    // exactly the bound
                      SpaceCase{8388608, 8388609, 25, 8},    // just above
                      SpaceCase{20000000, 20000000, 25, 8},  // the scale pairs
                      SpaceCase{40000000, 40000000, 25, 8},
                      SpaceCase{80000000, 80000000, 25, 8},
                      SpaceCase{40000000, 40000000, 20, 4},  // -x near's rates
                      SpaceCase{150000000, 3000000000, 20, 4},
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

// Heavier pairs pay less per letter: at near genomes' rates the rule leaves
// the lightest set as the pair grows, and at rates no set reaches it still
// takes a whole set.
TEST(AutoSeedChoice, HeavierSetsAsThePairGrows) {
  const AutoSeedChoice small = ChooseAutoSeeds(9000000, 9000000, 20, 4, nullptr);
  const AutoSeedChoice large = ChooseAutoSeeds(150000000, 3000000000, 20, 4, nullptr);
  ASSERT_TRUE(small.heavy && large.heavy);
  EXPECT_LE(small.bits, large.bits);
  EXPECT_LT(large.chance / large.space, small.chance / small.space);
  const AutoSeedChoice none = ChooseAutoSeeds(3000000000, 3000000000, 99, 100, nullptr);
  EXPECT_FALSE(none.reaches);
  EXPECT_EQ(none.count, kAutoSetSeeds);
}

// The set refused by `refuse_one`, and a plan that holds nothing.
int32_t refused_bits = 0, refused_count = 0;
bool refuse_one(int32_t bits, int32_t count) { return bits != refused_bits || count != refused_count; }
bool refuse_all(int32_t, int32_t) { return false; }

// The memory plan leaves out the sets whose index it cannot hold, and with
// none held the default pair stands.
TEST(AutoSeedChoice, IndexWithinTheMemoryPlan) {
  const int64_t q = 40000000, s = 40000000;
  const AutoSeedChoice free_choice = ChooseAutoSeeds(q, s, 25, 8, nullptr);
  ASSERT_TRUE(free_choice.heavy && free_choice.reaches);
  refused_bits = free_choice.bits;
  refused_count = free_choice.count;
  const AutoSeedChoice limited = ChooseAutoSeeds(q, s, 25, 8, refuse_one);
  ASSERT_TRUE(limited.heavy);
  EXPECT_NE(limited.set, free_choice.set);
  EXPECT_GE(limited.cost, free_choice.cost);
  const AutoSeedChoice none = ChooseAutoSeeds(q, s, 25, 8, refuse_all);
  EXPECT_FALSE(none.heavy);
  EXPECT_FALSE(none.fits);
  EXPECT_EQ(AutoSeedPatterns(none), "");
}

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
