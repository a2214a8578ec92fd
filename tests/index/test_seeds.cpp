// Seed table: -p parsing, normalisation, span order, refusals, seed key.
#include <string>
#include <vector>

#include "index_fixture.h"
#include "../case_name.h"

namespace {

struct Seed {
  std::string pattern;
  int32_t weight;
  int32_t span;
};

struct PatternCase {
  const char* argument;
  std::vector<Seed> seeds;  // the table afterwards, in table order
  int32_t span_min;
};

class PatternOption : public SeedTableTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternOption, FillsNormalisesAndSortsTheTable) {
  const PatternCase& c = GetParam();
  ParsePatternOption("-p", c.argument);
  ASSERT_EQ(gp_seed_count, (int32_t)c.seeds.size());
  for (size_t i = 0; i < c.seeds.size(); ++i) {
    EXPECT_EQ(gp_motif[i], c.seeds[i].pattern) << "seed " << i;
    EXPECT_EQ(gp_seed_weight[i], c.seeds[i].weight) << "seed " << i;
    EXPECT_EQ(gp_seed_span[i], c.seeds[i].span) << "seed " << i;
  }
  EXPECT_EQ(gp_span_min, c.span_min);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternOption,
    ::testing::Values(
        PatternCase{"##-#,#@#--#", {{"##-#", 6, 4}, {"#@#--#", 7, 6}}, 4},
        // Any other character is a joker.
        PatternCase{"###x##", {{"###-##", 10, 6}}, 6},
        PatternCase{"#_@.#", {{"#-@-#", 5, 5}}, 5},
        // Shortest first.
        PatternCase{"###--#-#--#-###,###-#@-##@##",
                    {{"###-#@-##@##", 18, 12}, {"###--#-#--#-###", 18, 15}},
                    12},
        // Spans 3, 2, 2, 1: the exchanges put the second 2 before the first.
        PatternCase{"###,#@,@#,#", {{"#", 2, 1}, {"@#", 3, 2}, {"#@", 3, 2}, {"###", 6, 3}}, 1},
        // Weight limit: 14 '#' are 28 bits.
        PatternCase{"##############", {{"##############", 28, 14}}, 14}),
    [](const auto& info) { return CaseName(info.index, info.param.argument); });

TEST_F(SeedTableTest, SecondPatternOptionReplacesTheFirst) {
  ParsePatternOption("-p", "#,##,###");
  ParsePatternOption("--pattern", "@@@@");
  EXPECT_EQ(motifs(), std::vector<std::string>{"@@@@"});
  EXPECT_EQ(gp_seed_weight[0], 4);
}

TEST_F(SeedTableTest, ThirtyTwoSeedsAreAccepted) {
  std::string arg = "#";
  for (int i = 1; i < 32; ++i) arg += ",#";
  ParsePatternOption("-p", arg.c_str());
  EXPECT_EQ(gp_seed_count, 32);
}

struct RefusedCase {
  const char* option;
  const char* argument;  // null: the option was the last argument
  std::string message;   // the line the option parser writes after "** ERROR:\n  "
};

class PatternRefused : public SeedTableTest, public ::testing::WithParamInterface<RefusedCase> {};

std::string many_seeds(int n) {
  std::string arg = "#";
  for (int i = 1; i < n; ++i) arg += ",#";
  return arg;
}

TEST_P(PatternRefused, GivesTheArgumentErrorText) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(ParsePatternOption(c.option, c.argument), c.message);
}

const std::string kThirtyThree = many_seeds(33);

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternRefused,
    ::testing::Values(
        RefusedCase{"-p", nullptr, "\"-p\" found without motif"},
        RefusedCase{"--pattern", nullptr, "\"--pattern\" found without motif"},
        RefusedCase{"-p", "---", " pattern \"---\"  doesn't have any \"#\" or \"@\" symbol"},
        RefusedCase{"-p", "", " pattern \"\"  doesn't have any \"#\" or \"@\" symbol"},
        // The message names the option, not the pattern.
        RefusedCase{"--pattern", kThirtyThree.c_str(), " pattern \"--pattern\" has too many seeds"},
        // A seed that reads nothing would hit everywhere.
        RefusedCase{"-p", "#,-",
                    " pattern \"#,-\" has a seed without \"#\" or \"@\" symbol: \"-\""},
        RefusedCase{"-p", "##,", " pattern \"##,\" has an empty seed"},
        RefusedCase{"-p", "#,,#", " pattern \"#,,#\" has an empty seed"},
        // Keys are 32-bit words.
        RefusedCase{"-p", "#,################@",
                    " pattern \"#,################@\" has a seed of weight 33 bits: "
                    "\"################@\", at most 32 bits are allowed"}),
    [](const auto& info) {
      const RefusedCase& c = info.param;
      return CaseName(info.index, std::string(c.option) + "_" + (c.argument ? c.argument : "missing"));
    });

// The key reads '#' as two bits and '@' as the purine/pyrimidine bit, first
// position most significant, and skips jokers.
TEST_F(SeedTableTest, KeyOfTheFirstDefaultSeed) {
  const std::vector<uint8_t> x = codes("ACGTACGTACGT");
  uint32_t key = 0;
  ASSERT_TRUE(seed_key(0, x.data(), &key));
  EXPECT_EQ(key, 25499u);
}

TEST_F(SeedTableTest, KeyTreatsAmbiguityLettersAsTheirBaseAndRefusesUnindexable) {
  ParsePatternOption("-p", "##-@");
  struct {
    const char* word;
    bool has_key;
    uint32_t key;
  } cases[] = {
      {"ACGT", true, 0b00011},  // A=00, C=01, joker, T -> 1
      {"RYNU", false, 0},       // N at the joker position still refuses
      {"RYAU", true, 0b00011},  // R as A, Y as C, U as T
      {"acgt", true, 0b00011},  // lower case reads like upper case
      {"TTTG", true, 0b11110},  // G is a purine: 0
      {"TTTN", false, 0},
      {"KTTT", false, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> x = codes(c.word);
    uint32_t key = 12345;
    EXPECT_EQ(seed_key(0, x.data(), &key), c.has_key) << c.word;
    if (c.has_key) {
      EXPECT_EQ(key, c.key) << c.word;
    }
  }
}

}  // namespace
