// Score statistics: composition tables, matrix adjustment, lambda, K,
// E-value, bit score, threshold, codon-position probability.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/params.h"
#include "stats/gumbel.h"

namespace {

class Statistics : public ::testing::Test {
 protected:
  int32_t saved_costs[4];

  void SetUp() override {
    std::copy(gp_costs, gp_costs + 4, saved_costs);
    if (!gp_substitution) gp_substitution = int_directtable(32, 32);
    FillSubstitutionMatrix();
  }
  void TearDown() override {
    std::copy(saved_costs, saved_costs + 4, gp_costs);
    FillSubstitutionMatrix();
  }

  static void set_costs(int32_t match, int32_t transversion, int32_t transition, int32_t other) {
    gp_costs[0] = match;
    gp_costs[1] = transversion;
    gp_costs[2] = transition;
    gp_costs[3] = other;
    FillSubstitutionMatrix();
  }

  // Base counts in the proportions of f1 (first file) and f2 (second).
  static void set_composition(const double f1[4], const double f2[4]) {
    int64_t counts[2][4];
    for (int b = 0; b < 4; ++b) {
      counts[0][b] = std::lround(f1[b] * 1000);
      counts[1][b] = std::lround(f2[b] * 1000);
    }
    computeFrequencies(counts);
    computePairProbabilities();
  }
};

constexpr double kEven[4] = {0.25, 0.25, 0.25, 0.25};
constexpr double kSkewed1[4] = {0.4, 0.1, 0.1, 0.4};
constexpr double kSkewed2[4] = {0.3, 0.2, 0.2, 0.3};

TEST_F(Statistics, FrequenciesAndPairProbabilities) {
  int64_t counts[2][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}};
  computeFrequencies(counts);
  computePairProbabilities();
  const double f1[4] = {0.1, 0.2, 0.3, 0.4};
  for (int b = 0; b < 4; ++b) {
    EXPECT_DOUBLE_EQ(gp_composition[0][b], f1[b]);
    // No A/C/G/T at all: uniform, and the counts become 1.
    EXPECT_DOUBLE_EQ(gp_composition[1][b], 0.25);
    EXPECT_EQ(counts[1][b], 1);
  }
  EXPECT_DOUBLE_EQ(gp_pair_probabilities[3][1], 0.4 * 0.25);  // query T, subject C
}

TEST_F(Statistics, WordProbabilities) {
  int64_t tri[2][64] = {};
  tri[0][5] = 3;
  tri[0][6] = 1;
  tri[1][63] = 2;
  tri[1][0] = 8;
  computeWordMutationProbabilities(tri);
  EXPECT_DOUBLE_EQ(gp_word_probabilities[5][63], 3.0 * 2 / (4 * 10));
  EXPECT_DOUBLE_EQ(gp_word_probabilities[6][0], 1.0 * 8 / (4 * 10));
  EXPECT_EQ(gp_word_probabilities[7][0], 0.0);

  // One side without any trinucleotide: zeros, not 0/0.
  int64_t empty[2][64] = {};
  empty[0][5] = 3;
  computeWordMutationProbabilities(empty);
  for (int u = 0; u < 64; ++u)
    for (int v = 0; v < 64; ++v) ASSERT_EQ(gp_word_probabilities[u][v], 0.0);
}

TEST_F(Statistics, EvenCompositionKeepsTheDefaultMatrix) {
  set_composition(kEven, kEven);
  EXPECT_EQ(AdjustMatrixToComposition(), 0);
  const int32_t expected[4][4] = {{5, -4, -3, -4}, {-4, 5, -4, -3}, {-3, -4, 5, -4}, {-4, -3, -4, 5}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(gp_substitution[i][j], expected[i][j]);
}

// Expected cells: int(old * factor + 0.5) on the diagonal and
// int(old * factor - 0.5) elsewhere, factor = |ln(p + 0.01) / ln(1/16)| on
// the diagonal and its inverse elsewhere, p = f1(i) f2(j), computed with a
// short independent script. For instance A/A: p = 0.12, factor 0.7358,
// 5 * 0.7358 + 0.5 = 4.18 -> 4.
TEST_F(Statistics, SkewedCompositionRescalesEveryCaseBlock) {
  set_composition(kSkewed1, kSkewed2);
  EXPECT_EQ(AdjustMatrixToComposition(), 1);
  const int32_t expected[4][4] = {{4, -5, -3, -5}, {-3, 6, -3, -3}, {-3, -3, 6, -3}, {-5, -3, -5, 4}};
  const int U = 7, N = 6;
  for (int ro : {0, 16})
    for (int co : {0, 16}) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          EXPECT_EQ(gp_substitution[ro + i][co + j], expected[i][j]) << ro + i << "," << co + j;
      // U follows T.
      for (int j = 0; j < 4; ++j) EXPECT_EQ(gp_substitution[ro + U][co + j], expected[3][j]);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(gp_substitution[ro + i][co + U], expected[i][3]);
      EXPECT_EQ(gp_substitution[ro + U][co + U], expected[3][3]);
      // Ambiguity letters keep their score.
      EXPECT_EQ(gp_substitution[ro + N][co], -4);
      EXPECT_EQ(gp_substitution[ro + 4][co + 1], -4);  // R/C: transversion
    }
}

// p + 0.01 = 1 makes the mismatch factor infinite; a zero score stays 0 and
// a negative one saturates instead of overflowing.
TEST_F(Statistics, InfiniteFactorSaturates) {
  set_costs(5, 0, -3, -4);
  const double f1[4] = {1, 0, 0, 0}, f2[4] = {0, 0.99, 0, 0.01};
  set_composition(f1, f2);
  AdjustMatrixToComposition();
  EXPECT_EQ(gp_substitution[0][1], 0);  // A/C: transversion 0
  set_costs(5, -4, -3, -4);
  set_composition(f1, f2);
  AdjustMatrixToComposition();
  EXPECT_EQ(gp_substitution[0][1], -2147483647);
}

// Reference values from an independent script: lambda by Newton's method
// on sum p e^(lambda s) = 1, K by the same 19-term Karlin-Altschul series
// with the exact distribution of the sum of j scores built by convolving
// score dictionaries. The 1/-3 pair gives the published ungapped values
// 1.374 and 0.711.
struct GumbelCase {
  const char* name;
  int32_t match, transversion, transition;
  const double* f1;
  const double* f2;
  double lambda, K;
};

class LambdaK : public Statistics, public ::testing::WithParamInterface<GumbelCase> {};

TEST_P(LambdaK, AgreeWithTheReference) {
  const GumbelCase& c = GetParam();
  set_costs(c.match, c.transversion, c.transition, c.transversion);
  set_composition(c.f1, c.f2);
  const double lambda = computeLambda(gp_pair_probabilities);
  EXPECT_NEAR(lambda, c.lambda, 2e-9);
  EXPECT_NEAR(computeK(gp_pair_probabilities, lambda), c.K, 1e-7 * c.K);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LambdaK,
    ::testing::Values(
        GumbelCase{"default_even", 5, -4, -3, kEven, kEven, 0.17758163578547423, 0.162138091314863},
        // lambda above 1: the bracket doubles from 1.
        GumbelCase{"one_minus_three", 1, -3, -3, kEven, kEven, 1.374063122459975,
                   0.7106032728423254},
        GumbelCase{"default_skewed", 5, -4, -3, kSkewed1, kSkewed2, 0.14464769215058015,
                   0.1364691351971935}),
    [](const auto& info) { return std::string(info.param.name); });

std::string whole(const std::string& text) {
  std::string re = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re + "$";
}

const std::string kLambdaHint =
    "\\n\" \" Please fix it with the -L option, or change the scoring system with the -C "
    "parameter\\n\" \" Example : -C 5,-4\\n\" \n";

TEST_F(Statistics, NonNegativeExpectedScoreEndsTheRun) {
  set_costs(5, -1, -1, -1);  // expected score 0.5 on an even composition
  set_composition(kEven, kEven);
  EXPECT_EXIT(computeLambda(gp_pair_probabilities), ::testing::ExitedWithCode(1),
              whole("* Error : \"Lambda value cannot be computed\\n\" \" Most common reason is a "
                    "strong AT/GC sequence bias ..." +
                    kLambdaHint));
}

TEST_F(Statistics, NoReachablePositiveScoreEndsTheRun) {
  const double a[4] = {1, 0, 0, 0}, c[4] = {0, 1, 0, 0};
  struct {
    int32_t match;
    const double* f1;
    const double* f2;
  } cases[] = {{0, kEven, kEven}, {5, a, c}};  // no positive score; matches never occur
  for (const auto& k : cases) {
    set_costs(k.match, -4, -3, -4);
    set_composition(k.f1, k.f2);
    EXPECT_EXIT(computeLambda(gp_pair_probabilities), ::testing::ExitedWithCode(1),
                whole("* Error : \"Lambda value cannot be computed\\n\" \" No A/C/G/T pair present "
                      "in the sequences has a positive score" +
                      kLambdaHint));
  }
}

TEST_F(Statistics, ScoreRangeTooWideForK) {
  // 20 * 209715 + 21 cells are more than 4194304; 0 counts as the lowest.
  set_costs(209715, 0, 0, 0);
  set_composition(kEven, kEven);
  EXPECT_EXIT(computeK(gp_pair_probabilities, 0.1), ::testing::ExitedWithCode(1),
              whole("* Error : \"compute K is not possible, because the scores given (-C "
                    "parameter) are too large\\n\" \n"));
}

TEST(Evalue, ThresholdIsTheLastFailingScore) {
  struct {
    double K, lambda, m, n, E;
  } cases[] = {{0.162, 0.1776, 5e6, 3e6, 10},  {0.711, 1.374, 1000, 1000, 1e-5},
               {0.1, 0.3, 1e9, 1e9, 1e-100},   {0.162, 0.1776, 20, 20, 1e10}};
  for (const auto& c : cases) {
    const int32_t t = computeScoreThreshold(c.K, c.lambda, c.m, c.n, c.E);
    EXPECT_GE(computeEvalue(c.K, c.lambda, c.m, c.n, t), c.E) << t;
    EXPECT_LT(computeEvalue(c.K, c.lambda, c.m, c.n, t + 1), c.E) << t;
  }
}

TEST(Evalue, ThresholdRoundsDownAndSaturates) {
  // lambda = K = n = E = 1: T = floor(ln m).
  EXPECT_EQ(computeScoreThreshold(1, 1, std::exp(31.7), 1, 1), 31);
  EXPECT_EQ(computeScoreThreshold(1, 1, std::exp(-2.5), 1, 1), -3);
  // An empty search space: every score passes.
  EXPECT_EQ(computeScoreThreshold(0.1, 0.2, 0, 1000, 10), -2147483647);
  // A tiny lambda from -L would give more than 32 bits.
  EXPECT_EQ(computeScoreThreshold(0.1, 1e-9, 1e9, 1e9, 1e-100), 2147483647);
}

TEST(Evalue, EvalueAndBitScoreByHand) {
  EXPECT_DOUBLE_EQ(computeEvalue(0.5, std::log(2.0), 100, 40, 3), 0.5 * 100 * 40 / 8);
  // (0.5 * 10 - ln 0.25) / ln 2 = 5 / ln 2 + 2
  EXPECT_NEAR(computeBitScore(0.25, 0.5, 10), 5 / std::log(2.0) + 2, 1e-12);
}

TEST(Triplet, MultinomialOfThePositions) {
  struct {
    int32_t a, b, c;
    double p;
  } cases[] = {{0, 0, 0, 1.0},          {1, 0, 0, 1.0 / 3},  {0, 0, 1, 1.0 / 3},
               {1, 1, 1, 6.0 / 27},     {2, 1, 0, 3.0 / 27}, {3, 3, 3, 1680.0 / 19683},
               {40, 0, 0, std::pow(3.0, -40)}};
  for (const auto& c : cases)
    EXPECT_NEAR(computeTripletProbability(c.a, c.b, c.c), c.p, 1e-12 * c.p)
        << c.a << "," << c.b << "," << c.c;
}

// Long alignments have thousands of mismatches: the running product of the
// factorial overflows long before the probability becomes unrepresentable.
// Reference values: exact rational arithmetic (Python fractions) and lgamma.
TEST(Triplet, ManyMismatchesStayFinite) {
  EXPECT_NEAR(computeTripletProbability(200, 150, 100), 8.13842993391303e-11, 1e-9 * 8.14e-11);
  EXPECT_NEAR(computeTripletProbability(1373, 1372, 1373), 2.00742778291127e-4, 1e-9 * 2.0e-4);
}

}  // namespace
