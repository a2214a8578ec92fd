// Index of the subject side: every window inside a chunk under its key,
// excluded words and unindexable letters left out, memory within the
// bound of a key index of the same letters.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index/keylist.h"
#include "index/subject.h"
#include "index_fixture.h"

namespace {

using Subject = SubjectLetters;

class SubjectIndexTest : public SeedTableTest {};

TEST_F(SubjectIndexTest, HoldsEveryIndexedWindowOfEveryChunk) {
  ParsePatternOption("-p", "###-#@-##@##,######,#@#");
  std::string c0 = random_dna(3000, 1), c1 = random_dna(40, 2), c2 = random_dna(500, 3);
  c0.replace(100, 30, std::string(30, 'G'));  // excluded for the 18- and 12-bit seeds
  c0[700] = 'N';
  c2[10] = 'r';
  const Subject sub({c0, c1, "ACGTA", c2});
  SubjectIndex* index = BuildSubjectIndex(sub.data);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->seeds, 3);
  EXPECT_EQ(index->total, sub.data.size);
  for (int s = 0; s < 3; ++s) {
    const int32_t span = gp_seed_span[s];
    const std::vector<uint64_t> excluded = ExcludedKeyBits(s);
    std::map<uint32_t, std::vector<uint32_t>> want;
    for (size_t j = 0; j < sub.sizes.size(); ++j)
      for (int32_t p = 0; p + span <= sub.sizes[j]; ++p) {
        uint32_t key;
        if (seed_key(s, sub.letters.data() + sub.starts[j] + p, &key) &&
            !key_excluded(excluded, key))
          want[key].push_back((uint32_t)(sub.starts[j] + p));
      }
    const SubjectSeedIndex& x = index->seed[s];
    const size_t N = (size_t)1 << gp_seed_weight[s];
    size_t stored = 0;
    for (size_t k = 0; k < N; ++k) {
      const std::vector<uint32_t> got(x.pos + x.first[k], x.pos + x.first[k + 1]);
      const auto it = want.find((uint32_t)k);
      EXPECT_EQ(got, it == want.end() ? std::vector<uint32_t>{} : it->second) << "key " << k;
      stored += got.size();
    }
    EXPECT_EQ(x.first[N], stored);
  }
  FreeSubjectIndex(index);
}

// The memory stays below that of a key index over the subject's letters
// (three tables of 2^weight integers and one per letter, for each seed).
TEST_F(SubjectIndexTest, MemoryWithinTheKeyIndexBound) {
  const Subject sub({random_dna(200000, 5), random_dna(70000, 6)});
  SubjectIndex* index = BuildSubjectIndex(sub.data);
  size_t bound = 0;
  for (int s = 0; s < gp_seed_count; ++s)
    bound += 4 * (3 * ((size_t)1 << gp_seed_weight[s]) + (size_t)sub.data.size + 1);
  EXPECT_GT(index->bytes, 0u);
  EXPECT_LE(index->bytes, bound);
  FreeSubjectIndex(index);
}

}  // namespace
