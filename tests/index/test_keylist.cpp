// Key index: occurrences, exclusion of low-complexity words, trimming,
// layout of the compressed arrays.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/feature.h"
#include "index/keylist.h"
#include "index_fixture.h"
#include "../case_name.h"

namespace {

struct Index {
  std::vector<int32_t> first;         // N + 1 entries
  std::vector<int32_t> listcompress;  // total + 1 entries, the spare one included
  size_t first_size = 0;
  size_t listcompress_size = 0;

  // Occurrence positions of `key`.
  std::vector<int32_t> positions(uint32_t key) const {
    return std::vector<int32_t>(listcompress.begin() + first[key],
                                listcompress.begin() + first[key + 1]);
  }
};

Index build(const std::string& letters, int s, Feature* f) {
  const std::vector<uint8_t> x = codes(letters);
  int32_t* first = nullptr;
  int32_t* lc = nullptr;
  Index r;
  EXPECT_EQ(CreateKeyList(x.data(), (int32_t)x.size(), s, &first, &r.first_size, &lc,
                          &r.listcompress_size, f),
            0);
  const size_t N = (size_t)1 << gp_seed_weight[s];
  r.first.assign(first, first + N + 1);
  const size_t total = (size_t)r.first[N];
  EXPECT_EQ(r.first_size, 4 * (N + 1));
  EXPECT_EQ(r.listcompress_size, 4 * (total + 1));
  // The spare slot is never written: only the stored positions are read.
  r.listcompress.assign(lc, lc + total);
  std::free(first);
  std::free(lc);
  return r;
}

class KeyListTest : public SeedTableTest {
 protected:
  Feature f;
  double saved_trim = gp_trim;
  void TearDown() override {
    gp_trim = saved_trim;
    SeedTableTest::TearDown();
  }

  // The sparse index of `letters` holds exactly the keys and occurrences
  // of the full one, and trims as many keys.
  void expect_sparse_agrees(const std::string& letters, int s) {
    Feature full;
    const Index idx = build(letters, s, &full);
    const std::vector<uint8_t> x = codes(letters);
    SparseKeyList sparse;
    const uint32_t removed =
        CreateSparseKeyList(x.data(), (int32_t)x.size(), s, ExcludedKeyBits(s), &sparse);
    EXPECT_EQ(removed, full.keys_removed);
    ASSERT_EQ(sparse.begin.size(), sparse.keys.size() + 1);
    std::map<uint32_t, std::vector<int32_t>> got;
    for (size_t g = 0; g < sparse.keys.size(); ++g) {
      if (g > 0) {
        EXPECT_LT(sparse.keys[g - 1], sparse.keys[g]);
      }
      got[sparse.keys[g]].assign(sparse.q.begin() + sparse.begin[g],
                                 sparse.q.begin() + sparse.begin[g + 1]);
    }
    const size_t N = (size_t)1 << gp_seed_weight[s];
    for (size_t k = 0; k < N; ++k) {
      const std::vector<int32_t> want = idx.positions((uint32_t)k);
      const auto it = got.find((uint32_t)k);
      if (want.empty()) {
        EXPECT_TRUE(it == got.end()) << "key " << k;
      } else {
        EXPECT_TRUE(it != got.end() && it->second == want) << "key " << k;
      }
    }
  }
};

// Below 12 bits nothing is excluded, so every start with an indexable span
// is stored under its key, in increasing order of end position.
TEST_F(KeyListTest, StoresEveryOccurrenceByKeyInPositionOrder) {
  ParsePatternOption("-p", "#@-#");
  std::string letters = random_dna(400, 7);
  letters[100] = 'N';  // covers starts 97..100, joker position included
  letters[250] = 'n';
  const Index idx = build(letters, 0, &f);

  std::map<uint32_t, std::vector<int32_t>> expected;
  const std::vector<uint8_t> x = codes(letters);
  for (int32_t i = 0; i + 4 <= (int32_t)x.size(); ++i) {
    if ((i >= 97 && i <= 100) || (i >= 247 && i <= 250)) continue;
    // '#' two bits, '@' the low bit, '-' nothing.
    const uint32_t key = ((uint32_t)nucleotide_value[x[i]] << 3) |
                         ((uint32_t)(nucleotide_value[x[i + 1]] & 1) << 2) |
                         (uint32_t)nucleotide_value[x[i + 3]];
    expected[key].push_back(i + 4);
  }
  size_t total = 0;
  for (uint32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(idx.positions(k), expected[k]) << "key " << k;
    total += expected[k].size();
  }
  EXPECT_EQ((size_t)idx.first[32], total);
  EXPECT_EQ(f.keys_removed, 0u);
}

TEST_F(KeyListTest, OccurrenceAtZeroIsStoredAsSpan) {
  ParsePatternOption("-p", "#--#");
  const Index idx = build("ACGTTTTT", 0, &f);
  EXPECT_EQ(idx.positions(0b0011), std::vector<int32_t>{4});  // A..T from 0
}

TEST_F(KeyListTest, StretchShorterThanTheSpanHasNoOccurrence) {
  // The default first seed: span 12, 18 bits.
  const Index idx = build("ACGTACGTACG", 0, &f);
  EXPECT_EQ(idx.first_size, 4u * ((1u << 18) + 1));
  EXPECT_EQ(idx.listcompress_size, 4u);
  for (int32_t v : idx.first) ASSERT_EQ(v, 0);
}

struct ExclusionCase {
  const char* pattern;
  const char* word;  // one span's worth of letters
  bool indexed;
};

class Exclusion : public KeyListTest, public ::testing::WithParamInterface<ExclusionCase> {};

TEST_P(Exclusion, LowComplexityWordsAreNotIndexed) {
  const ExclusionCase& c = GetParam();
  ParsePatternOption("-p", c.pattern);
  const Index idx = build(c.word, 0, &f);
  EXPECT_EQ(idx.first[(size_t)1 << gp_seed_weight[0]], c.indexed ? 1 : 0);
}

TEST_P(Exclusion, SparseIndexExcludesTheSameWords) {
  const ExclusionCase& c = GetParam();
  ParsePatternOption("-p", c.pattern);
  expect_sparse_agrees(std::string(c.word) + c.word + "ACGT" + c.word, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Exclusion,
    ::testing::Values(
        // Below 12 bits: nothing excluded.
        ExclusionCase{"#####", "AAAAA", true},
        ExclusionCase{"#####@", "AAAAAG", true},
        // 12 to 15 bits: only the four homopolymer words.
        ExclusionCase{"######", "CCCCCC", false},
        ExclusionCase{"######", "TTTTTT", false},
        ExclusionCase{"######", "ACACAC", true},
        ExclusionCase{"###-###", "GGGAGGG", false},  // the joker is not read
        ExclusionCase{"######@", "AAAAAAG", false},  // '@' reads G as A
        ExclusionCase{"######@", "AAAAAAC", true},
        // 16 bits and more: every word over at most two bases.
        ExclusionCase{"########", "ACACACAC", false},
        ExclusionCase{"########", "GTTGTGTT", false},
        ExclusionCase{"########", "AGAGAGAG", false},
        ExclusionCase{"########", "ATTTTTTT", false},
        ExclusionCase{"########", "ACGAAAAA", true},
        ExclusionCase{"#######@@", "CCCCCCCAG", false},  // '@' classes fit A or C
        ExclusionCase{"#######@@", "ACACACAGT", false},
        // A and G are both purines: they cannot give the pyrimidine bits.
        ExclusionCase{"#######@@", "AGAGAGACT", true},
        ExclusionCase{"#######@@", "ACGAAAAAA", true},
        // Both default seeds.
        ExclusionCase{"###-#@-##@##", "ACAACAGCAACA", false},
        ExclusionCase{"###-#@-##@##", "ACGTACGTACGT", true},
        ExclusionCase{"###--#-#--#-###", "GTTCCGATCCGATGT", false},  // G, T at care places
        ExclusionCase{"###--#-#--#-###", "GTACCGACCGTTGGG", true}),
    [](const auto& info) {
      return CaseName(info.index, std::string(info.param.pattern) + "_" + info.param.word);
    });

// Seed "##" (16 keys) over AAAA followed by nine C: key AA is seen 3 times
// (class 1), AC once (class 0), CC 8 times (class 3), the 13 others never
// (class 0); h = {14, 1, 0, 1}. The threshold is 16 (1 - t / 4) = 16 - 4t:
//   t = 0.1: T = 15.6, reached only at class 3: nothing is cut;
//   t = 0.25: T = 15 exactly; class 0 sums to 15, not above: nothing is cut;
//   t = 0.4: T = 14.4, cut at class 1: counts above 3 go (CC);
//   t = 0.6: T = 13.6, cut at class 0: counts above 1 go (AA, CC);
//   t = 1e100: T far below 0: cut at class 0 as well.
struct TrimCase {
  double trim;
  uint32_t removed;
  int32_t kept_occurrences;
};

class Trimming : public KeyListTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(Trimming, RemovesTheMostFrequentClasses) {
  const TrimCase& c = GetParam();
  ParsePatternOption("-p", "##");
  gp_trim = c.trim;
  f.keys_removed = 5;  // the count accumulates over calls
  const Index idx = build("AAAACCCCCCCCC", 0, &f);
  EXPECT_EQ(f.keys_removed, 5 + c.removed);
  EXPECT_EQ(idx.first[16], c.kept_occurrences);
  EXPECT_EQ(idx.positions(1), std::vector<int32_t>{5});  // AC always stays
  // CC is the first key to go.
  EXPECT_EQ(idx.positions(5).size(), c.removed == 0 ? 8u : 0u);
}

TEST_P(Trimming, SparseIndexTrimsTheSameKeys) {
  ParsePatternOption("-p", "##");
  gp_trim = GetParam().trim;
  expect_sparse_agrees("AAAACCCCCCCCC", 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Trimming,
                         ::testing::Values(TrimCase{0.0, 0, 12}, TrimCase{0.1, 0, 12},
                                           TrimCase{0.25, 0, 12}, TrimCase{0.4, 1, 4},
                                           TrimCase{0.6, 2, 1}, TrimCase{1e100, 2, 1}),
                         [](const auto& info) {
                           char t[32];
                           std::snprintf(t, sizeof t, "trim%g", info.param.trim);
                           return CaseName(info.index, t);
                         });

// With 18 bits the default trim allows fewer than one key (R = 0.51): a
// sequence made of one repeated unit keeps all its keys.
TEST_F(KeyListTest, DefaultTrimRemovesNothingWithTheDefaultSeeds) {
  const std::string unit = random_dna(300, 11);
  std::string letters;
  for (int i = 0; i < 40; ++i) letters += unit;
  for (int s = 0; s < 2; ++s) {
    const Index idx = build(letters, s, &f);
    EXPECT_GT(idx.first[1 << 18], 0);
  }
  EXPECT_EQ(f.keys_removed, 0u);
}

// Repeats, unindexable letters and low-complexity stretches under seeds of
// every exclusion regime, with and without trimming.
TEST_F(KeyListTest, SparseIndexAgreesOnRepeatedSequence) {
  std::string letters = random_dna(700, 3);
  const std::string unit = random_dna(90, 4);
  for (int i = 0; i < 9; ++i) letters += unit + random_dna(7, 10 + i);
  letters += std::string(40, 'A') + "ACACACACACACACACACACGTGTGTGTGTGTGT";
  letters[120] = 'N';
  letters[500] = 'y';
  for (const char* pattern : {"##@#", "###-#@-##@##,###--#-#--#-###", "######-@"}) {
    for (double trim : {0.0, 0.001, 2.0, 1e9}) {
      ParsePatternOption("-p", pattern);
      gp_trim = trim;
      for (int s = 0; s < gp_seed_count; ++s) expect_sparse_agrees(letters, s);
    }
  }
}

}  // namespace

// The grouped index of a heavy seed gives every key the occurrences of the
// dense one, trims as many keys, and falls back to the dense form for light
// seeds.
TEST_F(KeyListTest, GroupedIndexOfHeavySeedAgreesWithDenseIndex) {
  gp_trim = 1.0;  // some keys trimmed, so both must trim the same ones
  ParsePatternOption("-p", "##@#-##-#-###@##");  // 24 bits
  ASSERT_EQ(gp_seed_weight[0], 24);
  std::string letters = random_dna(20000, 5);
  for (int r = 0; r < 40; ++r) letters += "ACGTTGCAACGTTGCAACGT";  // a frequent key
  letters += "NNNN" + random_dna(300, 6);
  const int32_t L = (int32_t)letters.size();
  const int32_t shift = KeyListShift(0, L);
  ASSERT_EQ(shift, 2);
  Feature dense_f, grouped_f;
  const Index dense = build(letters, 0, &dense_f);
  const std::vector<uint8_t> x = codes(letters);
  SeedIndex grouped;
  CreateSeedIndex(x.data(), L, 0, &grouped, &grouped_f);
  ASSERT_EQ(grouped.shift, shift);
  EXPECT_EQ(grouped_f.keys_removed, dense_f.keys_removed);
  EXPECT_GT(dense_f.keys_removed, 0u);
  for (uint32_t k = 0; k < (1u << 24); ++k) {
    int32_t b, e;
    key_occurrences(grouped, k, &b, &e);
    const std::vector<int32_t> want = dense.positions(k);
    ASSERT_EQ(std::vector<int32_t>(grouped.list + b, grouped.list + e), want) << "key " << k;
  }
  FreeSeedIndex(&grouped);
  ParsePatternOption("-p", "###-#@-##@##");
  EXPECT_EQ(KeyListShift(0, L), 0);
}
