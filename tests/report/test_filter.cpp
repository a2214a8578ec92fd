// The filter: chunk threshold, recount of the statistics, entropy test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "hits/records.h"
#include "report/sort.h"

namespace {

// (ACGT)^k cut to `len` letters: its len - 2 trinucleotides cycle through
// ACG, CGT, GTA, TAC, so the counts are equal or differ by one.
std::vector<uint8_t> periodic(int32_t len) {
  std::vector<uint8_t> v(len);
  for (int32_t i = 0; i < len; ++i) v[i] = (uint8_t)(i % 4);
  return v;
}

class FilterTest : public ::testing::Test {
 protected:
  Feature f;
  std::vector<int32_t> pair_cells = std::vector<int32_t>(64 * 64);
  std::vector<int32_t*> pair_rows = std::vector<int32_t*>(64);
  double saved_entropy = gp_entropy;

  void SetUp() override {
    for (int i = 0; i < 64; ++i) pair_rows[i] = &pair_cells[i * 64];
    f.tripairs = pair_rows.data();
    f.min_score.store(100, std::memory_order_relaxed);
  }
  void TearDown() override { gp_entropy = saved_entropy; }

  // An ungapped alignment of [0, len) with itself, with stale counters that
  // the filter must clear before recounting.
  std::deque<tuple> tuples;
  std::deque<MA> mas;
  MA* identical(int32_t len, int32_t score) {
    tuples.push_back(tuple{nullptr, len, 0, len});
    mas.push_back(MA{});
    MA* ma = &mas.back();
    ma->tuples = &tuples.back();
    ma->end1 = ma->end2 = len;
    ma->score = score;
    ma->mutations1[1] = ma->mutations2[2] = 7;
    ma->transitions = ma->transversions = ma->gaps = 9;
    ma->gap_bases1 = ma->gap_bases2 = ma->gap_opens1 = ma->gap_opens2 = 3;
    return ma;
  }
};

TEST_F(FilterTest, ScoreMustExceedTheChunkThreshold) {
  gp_entropy = 0.0;
  const std::vector<uint8_t> a = periodic(40), b = periodic(40);
  MA* at = identical(40, 100);
  MA* above = identical(40, 101);
  EXPECT_EQ(filter_MA(&f, at, a.data(), b.data()), 1);
  EXPECT_EQ(filter_MA(&f, above, a.data(), b.data()), 0);
  // Recounted from scratch: an identical pair has no mismatch and no gap.
  EXPECT_EQ(above->mutations1[1] + above->mutations2[2] + above->transitions + above->transversions +
                above->gaps + above->gap_bases1 + above->gap_bases2 + above->gap_opens1 +
                above->gap_opens2,
            0);
  EXPECT_EQ(f.trimatch[6] + f.trimatch[27] + f.trimatch[44] + f.trimatch[49], 38);
}

TEST_F(FilterTest, EntropyComparedAfterRoundingToFloat) {
  gp_entropy = 2.0;
  struct Case {
    int32_t len;
    int dropped;
    const char* what;
  };
  const Case cases[] = {
      {4 * 25 + 2, 0, "four equal counts: exactly 2 bits"},
      // Counts 3000, 3000, 3000, 2999: 1.99999998 bits, 2.0 as a float.
      {4 * 3000 + 1, 0, "below 2 in double, 2 after the float rounding"},
      {4 * 2 + 1, 1, "counts 2, 2, 2, 1: 1.95 bits"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> a = periodic(c.len), b = periodic(c.len);
    MA* ma = identical(c.len, 1000);
    EXPECT_EQ(filter_MA(&f, ma, a.data(), b.data()), c.dropped) << c.what;
    EXPECT_EQ((double)ma->entropy >= 2.0, c.dropped == 0) << c.what;
  }
}

// The list filter, on records allocated as the chaining stage allocates them
// (the filter frees what it drops).  The subject chunk 0 is all A: an
// alignment read there has no subject trinucleotide diversity.
TEST_F(FilterTest, ListKeepsOrderAndTail) {
  gp_entropy = 2.0;
  const int32_t len = 4 * 25 + 2;
  const std::vector<uint8_t> query = periodic(len);
  std::vector<uint8_t> data2(2 * 128, 0);
  const std::vector<uint8_t> p = periodic(len);
  std::copy(p.begin(), p.end(), data2.begin() + 128);
  const int64_t chunkstart2[2] = {0, 128};
  auto make = [&](int32_t score, int32_t chunk, int32_t n) {
    MA* ma = (MA*)calloc(1, sizeof(MA));
    ma->tuples = CreateTuple(n, 0, n);
    ma->end1 = ma->end2 = n;
    ma->score = score;
    ma->chunk = chunk;
    return ma;
  };
  struct Case {
    std::vector<std::array<int32_t, 3>> mas;  // score, chunk, length
    std::vector<int32_t> kept;                // scores of the kept records
  };
  const Case cases[] = {
      {{{100, 1, len}, {500, 1, len}, {501, 1, 9}, {502, 0, len}, {503, 1, len}, {99, 1, len}},
       {500, 503}},
      {{{100, 1, len}, {501, 1, 9}}, {}},
      {{{700, 1, len}}, {700}},
  };
  for (const Case& c : cases) {
    MA* prev = nullptr;
    f.ma_head = f.ma_tail = nullptr;
    for (const auto& m : c.mas) {
      MA* ma = make(m[0], m[1], m[2]);
      if (prev) prev->next = ma; else f.ma_head = ma;
      prev = f.ma_tail = ma;
    }
    filter_MA_list(&f, query.data(), data2.data(), chunkstart2);
    std::vector<int32_t> kept;
    for (MA* ma = f.ma_head; ma; ma = ma->next) kept.push_back(ma->score);
    EXPECT_EQ(kept, c.kept);
    if (c.kept.empty()) {
      EXPECT_EQ(f.ma_tail, nullptr);
    } else {
      ASSERT_NE(f.ma_tail, nullptr);
      EXPECT_EQ(f.ma_tail->score, c.kept.back());
      EXPECT_EQ(f.ma_tail->next, nullptr);
    }
    while (f.ma_head) {
      MA* next = f.ma_head->next;
      FreeMA(f.ma_head);
      f.ma_head = next;
    }
  }
}

}  // namespace
