// Mirrored keys: the reverse complement's index read through the forward
// stretch's, for seeds that read the same from both ends.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/feature.h"
#include "index/keylist.h"
#include "index/mirror.h"
#include "index_fixture.h"
#include "seq/prepare.h"

namespace {

std::vector<uint8_t> reverse_complement(const std::vector<uint8_t>& x) {
  std::vector<uint8_t> r(x.size());
  for (size_t i = 0; i < x.size(); ++i) r[x.size() - 1 - i] = complement_code[x[i] & 31];
  return r;
}

// Either form of the index, read key by key.
struct AnyIndex {
  SeedIndex index;
  Feature f;
  AnyIndex(const std::vector<uint8_t>& x, int s) { CreateSeedIndex(x.data(), (int32_t)x.size(), s, &index, &f); }
  ~AnyIndex() { FreeSeedIndex(&index); }
  int32_t total() const { return index.first[(size_t)1 << (gp_seed_weight[0] - index.shift)]; }
  std::vector<int32_t> ends(uint32_t key) const {
    int32_t b, e;
    key_occurrences(index, key, &b, &e);
    return std::vector<int32_t>(index.list + b, index.list + e);
  }
};

class MirrorTest : public SeedTableTest {
 protected:
  double saved_trim = gp_trim;
  int8_t saved_lower = not_indexable[16];
  void TearDown() override {
    gp_trim = saved_trim;
    for (int c = 16; c < 32; ++c) not_indexable[c] = not_indexable[c - 16] || saved_lower;
    SeedTableTest::TearDown();
  }
};

TEST_F(MirrorTest, PalindromesReadTheSameFromBothEnds) {
  const struct {
    const char* pattern;
    bool palindrome;
  } cases[] = {{"#", true},        {"##@-@##", true},      {"#@#", true},
               {"###-#@-##@##", false}, {"#@", false},     {"##-#_##", true},
               {"##-#x#", false}};
  for (const auto& c : cases) {
    ParsePatternOption("-p", c.pattern);
    EXPECT_EQ(seed_is_palindrome(0), c.palindrome) << c.pattern;
  }
  ParsePatternOption("-p", "##@-@##,#-#");
  EXPECT_TRUE(all_seeds_palindromes());
  ParsePatternOption("-p", "##@-@##,#-##");
  EXPECT_FALSE(all_seeds_palindromes());
}

// Key by key, the reverse complement's own index is the forward one read
// mirrored: the same keys trimmed, every end q' read as L + span - q', in
// reverse order. Dense and grouped forms, with trimming, N runs and
// soft-masked letters under -l.
TEST_F(MirrorTest, ReverseIndexIsTheForwardOneMirrored) {
  const struct {
    const char* pattern;
    double trim;
    bool lower_masked;
  } cases[] = {
      {"#@#-#@#", 0.001, false},                   // 10 bits, nothing excluded
      {"##@#-##-#@##", 1.0, false},                // 18 bits, two-base words excluded
      {"##@#-##-#@##", 1.0, true},
      {"##@##-#-@@-#-##@##", 1.0, false},          // 24 bits: grouped
  };
  for (const auto& c : cases) {
    ParsePatternOption("-p", c.pattern);
    gp_trim = c.trim;
    for (int k = 16; k < 32; ++k) not_indexable[k] = not_indexable[k - 16] || c.lower_masked;
    std::string letters = random_dna(30000, 11);
    for (int r = 0; r < 60; ++r) letters += "ACGTTGCAACGTTGCAACGTAAC";  // frequent keys
    letters += "NNNNNNN" + random_dna(500, 12) + "acgtgtcaagct" + random_dna(300, 13) + "AAAAAAAAAAAAAAAAAAAAAA";
    const std::vector<uint8_t> fwd = codes(letters);
    const std::vector<uint8_t> rev = reverse_complement(fwd);
    ASSERT_TRUE(MirrorKeysExact(fwd.data(), (int32_t)fwd.size()));
    const int32_t L = (int32_t)fwd.size(), span = gp_seed_span[0];
    KeyMirror m;
    MakeKeyMirror(0, &m);

    // The keys themselves, start by start.
    std::vector<uint32_t> read;
    for (int32_t i = 0; i + span <= L; ++i) {
      uint32_t kr = 0, kf = 0;
      const bool has_r = seed_key(0, rev.data() + i, &kr);
      ASSERT_EQ(seed_key(0, fwd.data() + (L - span - i), &kf), has_r) << c.pattern << " at " << i;
      if (!has_r) continue;
      ASSERT_EQ(mirror_key(m, kf), kr) << c.pattern << " at " << i;
      read.push_back(kr);
    }
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());

    // Every key the reverse copy reads, stored, excluded or trimmed; with
    // equal totals, no other key holds an occurrence either.
    const AnyIndex f_index(fwd, 0), r_index(rev, 0);
    EXPECT_EQ(r_index.f.keys_removed, f_index.f.keys_removed) << c.pattern;
    if (c.trim >= 1.0) {
      EXPECT_GT(f_index.f.keys_removed, 0u) << c.pattern;
    }
    ASSERT_EQ(r_index.total(), f_index.total()) << c.pattern;
    for (const uint32_t k : read) {
      std::vector<int32_t> mirrored = f_index.ends(mirror_key(m, k));
      std::reverse(mirrored.begin(), mirrored.end());
      for (int32_t& q : mirrored) q = L + span - q;
      ASSERT_EQ(mirrored, r_index.ends(k)) << c.pattern << " key " << k;
    }
  }
}

TEST_F(MirrorTest, KeysAreExactUnlessTheLettersHoldRorY) {
  const struct {
    const char* letters;
    bool exact;
  } cases[] = {{"ACGTACGTNNNN", true}, {"ACGUacgtnkwsmvhdb", true}, {"ACGTRACGT", false},
               {"ACGTACGTy", false},   {"", true}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> x = codes(c.letters);
    EXPECT_EQ(MirrorKeysExact(x.data(), (int32_t)x.size()), c.exact) << c.letters;
  }
  // Under -l a soft-masked r starts no seed on either strand.
  for (int k = 16; k < 32; ++k) not_indexable[k] = 1;
  const std::vector<uint8_t> x = codes("ACGTrACGT");
  EXPECT_TRUE(MirrorKeysExact(x.data(), (int32_t)x.size()));
}

}  // namespace
