// Index of the subject side: every window inside a chunk under its key,
// excluded words and unindexable letters left out, memory within the
// bound of a key index of the same letters.
#include <algorithm>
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

// A slice of chunks [1, 3) holds exactly the whole index's windows of
// those chunks, counted from the slice's first letter.
TEST_F(SubjectIndexTest, SliceHoldsItsChunksWindowsFromItsOrigin) {
  const Subject sub({random_dna(900, 7), random_dna(1200, 8), random_dna(300, 9), random_dna(800, 10)});
  SubjectIndex* whole = BuildSubjectIndex(sub.data);
  SubjectIndex* slice = BuildSubjectIndex(sub.data, 1, 3);
  EXPECT_EQ(slice->first_chunk, 1);
  EXPECT_EQ(slice->end_chunk, 3);
  EXPECT_EQ(slice->origin, 900);
  EXPECT_EQ(slice->total, 1500);
  for (int s = 0; s < gp_seed_count; ++s) {
    const size_t N = (size_t)1 << gp_seed_weight[s];
    for (size_t k = 0; k < N; ++k) {
      std::vector<uint32_t> want;
      for (uint32_t o = whole->seed[s].first[k]; o < whole->seed[s].first[k + 1]; ++o)
        if (whole->seed[s].pos[o] >= 900 && whole->seed[s].pos[o] < 2400)
          want.push_back(whole->seed[s].pos[o] - 900);
      const SubjectSeedIndex& x = slice->seed[s];
      EXPECT_EQ(std::vector<uint32_t>(x.pos + x.first[k], x.pos + x.first[k + 1]), want) << "key " << k;
    }
  }
  FreeSubjectIndex(whole);
  FreeSubjectIndex(slice);
}

// Slices are runs of whole chunks in order, each within the bytes unless a
// chunk alone exceeds them, and as long as the bytes allow; the estimate
// is never below what the built index takes.
TEST_F(SubjectIndexTest, SlicesAreTheLongestRunsWithinTheBytes) {
  std::vector<std::string> chunks;
  for (unsigned k = 0; k < 9; ++k) chunks.push_back(random_dna(20000 + 15000 * (k % 4), 20 + k));
  chunks[5] = std::string(5000, 'N') + chunks[5];  // letters no seed keys
  const Subject sub(chunks);
  const size_t one = SubjectSliceBytes(sub.data, 0, 1);
  for (const int64_t bytes : {(int64_t)0, (int64_t)1, (int64_t)one, (int64_t)(2.5 * (double)one),
                              (int64_t)(5 * (double)one), (int64_t)1 << 40}) {
    const std::vector<int32_t> cut = SubjectSlices(sub.data, bytes);
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut.front(), 0);
    EXPECT_EQ(cut.back(), 9);
    if (bytes == 0 || bytes == (int64_t)1 << 40) {
      EXPECT_EQ(cut.size(), 2u);
    }
    if (bytes == 1) {
      EXPECT_EQ(cut.size(), 10u);
    }
    for (size_t i = 0; i + 1 < cut.size(); ++i) {
      ASSERT_LT(cut[i], cut[i + 1]);
      if (bytes == 0) continue;
      if (cut[i + 1] - cut[i] > 1) {
        EXPECT_LE(SubjectSliceBytes(sub.data, cut[i], cut[i + 1]), (size_t)bytes);
      }
      if (cut[i + 1] < 9) {
        EXPECT_GT(SubjectSliceBytes(sub.data, cut[i], cut[i + 1] + 1), (size_t)bytes);
      }
    }
  }
  for (int32_t first : {0, 4})
    for (int32_t end : {first + 1, first + 3, 9}) {
      SubjectIndex* index = BuildSubjectIndex(sub.data, first, end);
      EXPECT_GE(SubjectSliceBytes(sub.data, first, end), index->bytes) << first << "-" << end;
      FreeSubjectIndex(index);
    }
}

// Built on several threads, the letters cut into parts that end inside
// chunks, the index is the one of a single thread.
TEST_F(SubjectIndexTest, TheSameIndexOnOneThreadAndOnMany) {
  std::string c0 = random_dna(1500000, 31);
  c0.replace(700000, 5000, std::string(5000, 'N'));
  const Subject sub({c0, random_dna(700000, 32), random_dna(20, 33), random_dna(1100000, 34)});
  const int32_t threads = gp_threads;
  gp_threads = 1;
  SubjectIndex* one = BuildSubjectIndex(sub.data);
  gp_threads = 5;
  SubjectIndex* many = BuildSubjectIndex(sub.data, 0, 4);
  gp_threads = threads;
  for (int s = 0; s < gp_seed_count; ++s) {
    const size_t N = (size_t)1 << gp_seed_weight[s];
    const SubjectSeedIndex &a = one->seed[s], &b = many->seed[s];
    ASSERT_EQ(a.first[N], b.first[N]);
    EXPECT_TRUE(std::equal(a.first, a.first + N + 1, b.first)) << "seed " << s;
    EXPECT_TRUE(std::equal(a.pos, a.pos + a.first[N], b.pos)) << "seed " << s;
  }
  EXPECT_EQ(one->bytes, many->bytes);
  FreeSubjectIndex(one);
  FreeSubjectIndex(many);
}

}  // namespace
