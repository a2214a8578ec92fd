// Key index builds of both forms against a plain model: every start's key
// read letter by letter, low-complexity words and trimming written out as
// the index defines them, occurrences kept in a map.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/feature.h"
#include "index/autoseeds_sets.h"
#include "index/keylist.h"
#include "index_fixture.h"

namespace {

using Occurrences = std::map<uint32_t, std::vector<int32_t>>;

// True when the word of seed s at x holds at most two distinct bases at
// its care places ('@' reading only the purine/pyrimidine bit), under the
// weight rules: none below 12 bits, one base from 12, two from 16.
bool low_complexity(int s, const uint8_t* x) {
  const int32_t weight = gp_seed_weight[s];
  if (weight < 12) return false;
  for (int a = 0; a < 4; ++a)
    for (int b = a; b < 4; ++b) {
      if (b != a && weight < 16) continue;
      bool fits = true;
      for (int32_t j = 0; j < gp_seed_span[s] && fits; ++j) {
        const int v = nucleotide_value[x[j]];
        if (gp_motif[s][j] == '#') fits = v == a || v == b;
        if (gp_motif[s][j] == '@') fits = (v & 1) == (a & 1) || (v & 1) == (b & 1);
      }
      if (fits) return true;
    }
  return false;
}

// The occurrences an index of seed s must hold, and the keys it must trim.
Occurrences model(const std::vector<uint8_t>& x, int s, uint32_t* removed) {
  const int32_t span = gp_seed_span[s];
  Occurrences all;
  for (int32_t i = 0; i + span <= (int32_t)x.size(); ++i) {
    bool indexable = true;
    uint32_t key = 0;
    for (int32_t j = 0; j < span; ++j) {
      const uint8_t c = x[(size_t)(i + j)];
      if (not_indexable[c]) indexable = false;
      if (gp_motif[s][j] == '#') key = key * 4 + (uint32_t)nucleotide_value[c];
      if (gp_motif[s][j] == '@') key = key * 2 + ((uint32_t)nucleotide_value[c] & 1);
    }
    if (indexable && !low_complexity(s, x.data() + i)) all[key].push_back(i + span);
  }
  // Count classes over all 2^weight keys, unseen ones in class 0; the cut
  // is the first class where the running sum passes the threshold.
  const double N = std::ldexp(1.0, gp_seed_weight[s]);
  std::vector<double> h(32, 0.0);
  h[0] = N - (double)all.size();
  for (const auto& [key, q] : all) {
    int j = 0;
    while ((double)q.size() > std::ldexp(1.0, j + 1) - 1) ++j;
    h[(size_t)j] += 1;
  }
  const double T = N * (1.0 - (gp_trim + 1e-32) / std::sqrt(N));
  double running = 0;
  int cut = -1;
  for (int j = 0; j < 32 && cut < 0; ++j)
    if ((running += h[(size_t)j]) > T) cut = j;
  *removed = 0;
  Occurrences kept;
  for (const auto& [key, q] : all) {
    if (cut >= 0 && (double)q.size() > std::ldexp(1.0, cut + 1) - 1)
      *removed += 1;
    else
      kept[key] = q;
  }
  return kept;
}

// The occurrences an index holds, read back from its arrays.
Occurrences read_back(const SeedIndex& idx, int s) {
  Occurrences got;
  const size_t groups = (size_t)1 << (gp_seed_weight[s] - idx.shift);
  for (size_t g = 0; g < groups; ++g) {
    EXPECT_LE(idx.first[g], idx.first[g + 1]) << "group " << g;
    // The scan skips the groups whose bit is clear: each must be empty.
    EXPECT_EQ(group_occupied(idx.occupied, (uint32_t)g), idx.first[g] < idx.first[g + 1] || !idx.occupied)
        << "group " << g;
    for (int32_t o = idx.first[g]; o < idx.first[g + 1]; ++o) {
      const uint32_t key = (uint32_t)(g << idx.shift) |
                           (idx.low ? idx.low[o] : idx.low_wide ? idx.low_wide[o] : 0u);
      got[key].push_back(idx.list[o]);
    }
  }
  return got;
}

// Random letters with a unit repeated often enough for trimming to find
// it, runs of N, ambiguity codes and stretches of two bases.
std::string planted_letters(size_t n, unsigned seed) {
  std::string x = random_dna(n, seed);
  const std::string unit = random_dna(37, seed + 1);
  for (int r = 0; r < 30; ++r) x += unit + random_dna(3, seed + 2 + r);
  x += std::string(25, 'A') + "ACACACACACACACACACACACAC" + "GTTGTGTGGTTGTTTG";
  x += random_dna(200, seed + 40);
  x[100] = 'N';
  x[101] = 'N';
  x[333] = 'R';
  x[700] = 'y';
  x[x.size() - 5] = 'N';
  return x;
}

class KeyBuildTest : public SeedTableTest {
 protected:
  double saved_trim = gp_trim;
  void TearDown() override {
    gp_trim = saved_trim;
    gv_key_pext = true;
    SeedTableTest::TearDown();
  }
};

// Seeds of every exclusion regime, of both forms (22 bits and below dense,
// 24 to 32 grouped on a short stretch, 32 with its low bits in two bytes),
// at trims that remove nothing, the repeated unit's keys, or every key seen
// twice.
TEST_F(KeyBuildTest, BothFormsHoldTheModelsOccurrences) {
  const char* patterns =
      "##@#,######-@,###-#@-##@##,###-####-##-##,###-#@-##@##-###,#####--###-##-####,"
      "########-########";
  const std::vector<uint8_t> x = codes(planted_letters(3000, 21));
  const int32_t L = (int32_t)x.size();
  for (double trim : {0.0, 0.001, 1.0, 1e9}) {
    // Both key gathers, where the processor offers the faster one.
    gv_key_pext = trim != 1.0;
    ASSERT_EQ(ParsePatternOption("-p", patterns), "");
    PrepareSeeds();
    gp_trim = trim;
    SeedIndex idx[KELP_MAX_SEEDS];
    Feature f;
    f.keys_removed = 7;  // the count accumulates over calls
    CreateSeedIndexes(x.data(), L, 1, idx, &f);
    uint64_t removed_all = 7;
    for (int32_t s = 0; s < gp_seed_count; ++s) {
      SCOPED_TRACE(std::string(gp_motif[s]) + " trim " + std::to_string(trim));
      EXPECT_EQ(idx[s].shift, gp_seed_weight[s] > 22 ? gp_seed_weight[s] - 22 : 0);
      EXPECT_EQ(idx[s].low == nullptr && idx[s].low_wide == nullptr, idx[s].shift == 0);
      // Group bits exactly where at least two groups are left per occurrence.
      const size_t groups = (size_t)1 << (gp_seed_weight[s] - idx[s].shift);
      EXPECT_EQ(idx[s].occupied != nullptr, 2 * (size_t)idx[s].first[groups] <= groups);
      uint32_t removed = 0;
      const Occurrences want = model(x, s, &removed);
      removed_all += removed;
      EXPECT_EQ(read_back(idx[s], s), want);
      if (trim == 1e9) {
        EXPECT_GT(removed, 0u);
      }
    }
    EXPECT_EQ(f.keys_removed, removed_all);
    FreeSeedIndexes(idx);
  }
}

// The arrays an index of seed s in the form of `shift` must hold, laid out
// from the model's occurrences: groups of 2^shift keys in key order, the
// ends of a key increasing, each with its key's low bits.
struct Arrays {
  std::vector<int32_t> first, list;
  std::vector<uint32_t> low;
};
Arrays reference_arrays(const Occurrences& occ, int s, int32_t shift) {
  Arrays a;
  const size_t groups = (size_t)1 << (gp_seed_weight[s] - shift);
  a.first.assign(groups + 1, 0);
  for (const auto& [key, q] : occ) {
    a.first[(key >> shift) + 1] += (int32_t)q.size();
    for (int32_t e : q) {
      a.list.push_back(e);
      if (shift > 0) a.low.push_back(key & ((1u << shift) - 1));
    }
  }
  for (size_t g = 0; g < groups; ++g) a.first[g + 1] += a.first[g];
  return a;
}

Arrays built_arrays(const SeedIndex& idx, int s) {
  Arrays a;
  const size_t groups = (size_t)1 << (gp_seed_weight[s] - idx.shift);
  a.first.assign(idx.first, idx.first + groups + 1);
  const int32_t total = a.first.back();
  a.list.assign(idx.list, idx.list + total);
  if (idx.low) a.low.assign(idx.low, idx.low + total);
  if (idx.low_wide) a.low.assign(idx.low_wide, idx.low_wide + total);
  return a;
}

// Every seed of the stored sets, and the heavier widths up to 32 bits (a
// span past the 32-letter window among them), built against arrays laid out
// from the model: a short stretch (few buckets, the first ones written over
// their own items), one of 150,000 letters (dozens of buckets), with the
// keys low-complexity words share groups with, at a trim that removes
// nothing and (heaviest seeds) one that removes the repeats.
TEST_F(KeyBuildTest, EveryStoredSeedGivesTheReferenceArrays) {
  // The long stretch for the heaviest seed of each set and the widths past
  // them, where the buckets and the shifts differ most.
  std::vector<std::pair<std::string, bool>> seeds;
  for (int32_t set = 0; set < kAutoSetCount; ++set)
    for (int32_t i = 0; i < kAutoSetSeeds; ++i) seeds.push_back({kAutoSets[set][i], i == 0});
  // 23 bits: a shift of 1, whose cursors are kept apart.
  for (const char* p : {"###-#@-##@##", "###--#-#--#-###", "#@###-##-##-###", "###-###-##-##-###-##",
                        "#@###-##-##-###-##-##", "####-##-##-##-##-####",
                        "#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#", "#--#-#-#-#-#-#-#-#-#-#-#-#-#-#--#"})
    seeds.push_back({p, std::string(p).size() > 15});
  const std::vector<uint8_t> small = codes(planted_letters(4000, 31));
  std::string big = planted_letters(150000, 32);
  // Two-base stretches with a random tail: keys one word away from the
  // excluded ones, in their groups.
  for (int r = 0; r < 50; ++r) big += "ACCACAACCCAACACAAC" + random_dna(9, 100 + r);
  const std::vector<uint8_t> large = codes(big);
  bool wide = false, spans_window = false;
  for (const auto& [p, heavy] : seeds) {
    ASSERT_EQ(ParsePatternOption("-p", p.c_str()), "") << p;
    spans_window |= gp_seed_span[0] > 32;
    for (const std::vector<uint8_t>* x : {&small, &large}) {
      if (x == &large && !heavy) continue;
      const int32_t L = (int32_t)x->size();
      for (double trim : {0.001, 1e9}) {
        if (trim == 1e9 && !heavy) continue;
        gp_trim = trim;
        SCOPED_TRACE(p + " L " + std::to_string(L) + " trim " + std::to_string(trim));
        SeedIndex idx;
        Feature f;
        CreateSeedIndex(x->data(), L, 0, &idx, &f);
        ASSERT_EQ(idx.shift, KeyListShift(0, L));
        EXPECT_EQ(idx.low != nullptr, idx.shift > 0 && idx.shift <= 8);
        EXPECT_EQ(idx.low_wide != nullptr, idx.shift > 8);
        wide |= idx.low_wide != nullptr;
        uint32_t removed = 0;
        const Occurrences want = model(*x, 0, &removed);
        const Arrays got = built_arrays(idx, 0), ref = reference_arrays(want, 0, idx.shift);
        EXPECT_TRUE(got.first == ref.first);
        EXPECT_EQ(got.list, ref.list);
        EXPECT_EQ(got.low, ref.low);
        EXPECT_EQ(f.keys_removed, removed);
        if (trim == 1e9) {
          EXPECT_GT(removed, 0u);
        }
        FreeSeedIndex(&idx);
      }
    }
  }
  EXPECT_TRUE(wide);
  EXPECT_TRUE(spans_window);
}

// Stretches with no start at all, or exactly one, in both forms.
TEST_F(KeyBuildTest, StretchesUpToTheSpan) {
  ASSERT_EQ(ParsePatternOption("-p", "###-#@-##@##,#####--###-##-####"), "");
  PrepareSeeds();
  const std::string letters = random_dna(40, 5);
  for (size_t n : {0, 1, 11, 12, 13, 17, 18, 19}) {
    const std::vector<uint8_t> x = codes(letters.substr(0, n));
    SeedIndex idx[KELP_MAX_SEEDS];
    Feature f;
    CreateSeedIndexes(x.data(), (int32_t)n, 1, idx, &f);
    for (int32_t s = 0; s < gp_seed_count; ++s) {
      uint32_t removed = 0;
      EXPECT_EQ(read_back(idx[s], s), model(x, s, &removed)) << gp_motif[s] << " n " << n;
    }
    EXPECT_EQ(f.keys_removed, 0u);
    FreeSeedIndexes(idx);
  }
}

// The seeds built on several threads give the arrays and the trimmed-key
// count of one thread.
TEST_F(KeyBuildTest, ThreadsGiveTheSameIndexes) {
  ASSERT_EQ(ParsePatternOption("-p", "##@#-##,###-#@-##@##,###-#@-##@##-###,##-########--#-###,"
                                     "####-#-###-###"),
            "");
  PrepareSeeds();
  gp_trim = 2.0;
  const std::vector<uint8_t> x = codes(planted_letters(5000, 8));
  const int32_t L = (int32_t)x.size();
  SeedIndex one[KELP_MAX_SEEDS];
  Feature f1;
  CreateSeedIndexes(x.data(), L, 1, one, &f1);
  EXPECT_GT(f1.keys_removed, 0u);
  for (int32_t threads : {2, 5, 8}) {
    SeedIndex many[KELP_MAX_SEEDS];
    Feature f;
    CreateSeedIndexes(x.data(), L, threads, many, &f);
    EXPECT_EQ(f.keys_removed, f1.keys_removed);
    for (int32_t s = 0; s < gp_seed_count; ++s) {
      ASSERT_EQ(many[s].shift, one[s].shift);
      const size_t groups = ((size_t)1 << (gp_seed_weight[s] - one[s].shift)) + 1;
      const std::vector<int32_t> first(one[s].first, one[s].first + groups);
      ASSERT_EQ(std::vector<int32_t>(many[s].first, many[s].first + groups), first);
      const int32_t total = first.back();
      EXPECT_EQ(std::vector<int32_t>(many[s].list, many[s].list + total),
                std::vector<int32_t>(one[s].list, one[s].list + total));
      if (one[s].low) {
        EXPECT_EQ(std::vector<KeyLow>(many[s].low, many[s].low + total),
                  std::vector<KeyLow>(one[s].low, one[s].low + total));
      }
      if (one[s].low_wide) {
        EXPECT_EQ(std::vector<KeyLowWide>(many[s].low_wide, many[s].low_wide + total),
                  std::vector<KeyLowWide>(one[s].low_wide, one[s].low_wide + total));
      }
    }
    FreeSeedIndexes(many);
  }
  FreeSeedIndexes(one);
}

}  // namespace
