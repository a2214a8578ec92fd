// Base and word counts over the chunks: whatever the pieces and threads
// they are shared out in, the counts of one pass over the chunks in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seq/textread.h"

namespace {

struct Letters {
  std::vector<uint8_t> data;
  std::vector<int64_t> starts;
  std::vector<int32_t> sizes;
};

// Chunks of 1 to 3 letters and longer ones, each code drawn from all 32,
// bases most often, with runs of N (which words span).
Letters make_letters(uint32_t seed) {
  Letters l;
  uint32_t x = seed;
  auto next = [&x]() { return (x = x * 1103515245u + 12345u) >> 16; };
  const int32_t lengths[] = {1, 2, 3, 700, 1, 40, 3, 2, 1500, 5, 64, 1, 333};
  for (int32_t n : lengths) {
    l.starts.push_back((int64_t)l.data.size());
    l.sizes.push_back(n);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t r = next() % 100;
      uint8_t code = r < 70 ? (uint8_t)(next() % 4) : r < 80 ? 7 : r < 90 ? 6 : (uint8_t)(next() % 16);
      if (next() % 3 == 0) code += 16;  // lower case
      if (r >= 95)  // a run of N
        for (int k = 0; k < 6 && i + 1 < n; ++k, ++i) l.data.push_back(6);
      l.data.push_back(code);
    }
  }
  return l;
}

// The rule itself: per chunk, the last two A/C/G/T/U bases before each base.
void reference(const Letters& l, int64_t* base, int64_t* tri) {
  for (size_t j = 0; j < l.starts.size(); ++j) {
    int taken = 0, p2 = 0, p1 = 0;
    for (int64_t i = l.starts[j]; i < l.starts[j] + l.sizes[j]; ++i) {
      const int c = l.data[(size_t)i] % 16;
      const int x = c == 0 ? 0 : c == 1 ? 1 : c == 2 ? 2 : c == 3 || c == 7 ? 3 : -1;
      if (x < 0) continue;
      base[x] += 1;
      if (taken == 2) tri[16 * p2 + 4 * p1 + x] += 1;
      else taken += 1;
      p2 = p1;
      p1 = x;
    }
  }
}

TEST(CountWords, AnyPiecesAndThreadsGiveTheCountsOfOnePass) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Letters l = make_letters(seed);
    int64_t base[4] = {}, tri[64] = {};
    reference(l, base, tri);
    for (int32_t threads : {1, 2, 3, 8})
      for (int64_t piece : std::vector<int64_t>{1, 2, 3, 5, 7, 64, 1000, textread::kCountPiece}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(threads) +
                     " threads, pieces of " + std::to_string(piece));
        // Added to the rows given.
        int64_t b[4] = {1, 2, 3, 4}, t[64] = {};
        t[63] = 5;
        textread::count_words(l.data.data(), l.starts.data(), l.sizes.data(),
                              (int64_t)l.starts.size(), b, t, threads, piece);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], base[i] + i + 1) << "base " << i;
        for (int i = 0; i < 64; ++i) EXPECT_EQ(t[i], tri[i] + (i == 63 ? 5 : 0)) << "word " << i;
      }
  }
}

}  // namespace
