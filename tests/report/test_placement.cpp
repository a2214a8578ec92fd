// SAM flags and mapping qualities of the records of each query chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/records.h"
#include "report/placement.h"

namespace {

// Query chunk, strand, start1, end1 (on the alignment's strand), score.
// Query chunks have 1000 letters.
struct Row {
  int32_t qc, rev, s1, e1, score;
};

std::vector<Placement> place(const std::vector<Row>& rows, int32_t limit = 1 << 30) {
  static const int32_t sizes[3] = {1000, 1000, 1000};
  std::vector<MA> mas(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    MA& ma = mas[k];
    ma = MA{};
    ma.query_chunk = rows[k].qc;
    ma.reverse = (uint8_t)rows[k].rev;
    ma.start1 = rows[k].s1;
    ma.end1 = rows[k].e1;
    ma.score = rows[k].score;
    ma.next = k + 1 < rows.size() ? &mas[k + 1] : nullptr;
  }
  std::vector<Placement> out;
  place_records(rows.empty() ? nullptr : &mas[0], limit, sizes, &out);
  return out;
}

std::vector<int> flags(const std::vector<Placement>& p) {
  std::vector<int> f;
  for (const Placement& x : p) f.push_back(x.flag);
  return f;
}
std::vector<int> mapqs(const std::vector<Placement>& p) {
  std::vector<int> q;
  for (const Placement& x : p) q.push_back(x.mapq);
  return q;
}

TEST(Placement, BestPrimaryOtherPartsSupplementaryCopiesSecondary) {
  // In list order: a copy of the best one's region, the best one, another
  // part of the query, a weak one on another part, the best of chunk 1.
  const auto p = place({{0, 0, 100, 300, 150},
                        {0, 0, 110, 310, 200},
                        {0, 1, 0, 100, 120},  // forward 900..1000
                        {0, 0, 500, 600, 30},
                        {1, 0, 0, 50, 10}});
  EXPECT_EQ(flags(p), (std::vector<int>{kSamSecondary, 0, kSamReverse | kSamSupplementary,
                                        kSamSupplementary, 0}));
  // 60 (1 - 200/150) < 0 is held to 0; 60 (1 - 150/200) = 15; nothing
  // covers the others.
  EXPECT_EQ(mapqs(p), (std::vector<int>{0, 15, 60, 60, 60}));
}

TEST(Placement, HalfOfTheQuerySpanIsEnough) {
  // Record 1 shares 50 of its 100 letters with record 0 (half: secondary),
  // record 2 shares 49 of its 100 (supplementary); record 0 is covered on
  // less than half of its 200 by either.
  const auto p = place({{0, 0, 0, 200, 100}, {0, 0, 150, 250, 50}, {0, 0, 151, 251, 40}});
  EXPECT_EQ(flags(p), (std::vector<int>{0, kSamSecondary, kSamSupplementary}));
  // Record 2 is covered by record 1 on 99 letters: s2 = 50 > 40.
  EXPECT_EQ(mapqs(p), (std::vector<int>{60, 0, 0}));
}

TEST(Placement, ASecondaryMakesNoOtherSecondary) {
  // Record 2 lies on record 1 (secondary to record 0) but hardly on
  // record 0 (40 letters of 100): the region it adds needs a representative.
  const auto p = place({{0, 0, 0, 100, 100}, {0, 0, 30, 130, 90}, {0, 0, 60, 160, 80}});
  EXPECT_EQ(flags(p), (std::vector<int>{0, kSamSecondary, kSamSupplementary}));
  // Record 0 under record 1: round(60 (1 - 90/100)) = 6; the others lie
  // under a better one.
  EXPECT_EQ(mapqs(p), (std::vector<int>{6, 0, 0}));
}

TEST(Placement, EqualScoresInListOrderAndRounding) {
  // Two copies of equal score: the first in the list is primary, both get 0.
  EXPECT_EQ(flags(place({{0, 0, 0, 100, 70}, {0, 1, 900, 1000, 70}})),
            (std::vector<int>{0, kSamReverse | kSamSecondary}));
  // Halves round up: 60 (1 - 112/128) = 7.5, 60 (1 - 80/128) = 22.5.
  EXPECT_EQ(mapqs(place({{0, 0, 0, 100, 128}, {0, 0, 0, 100, 112}})), (std::vector<int>{8, 0}));
  EXPECT_EQ(mapqs(place({{0, 0, 0, 100, 128}, {0, 0, 0, 100, 80}})), (std::vector<int>{23, 0}));
}

TEST(Placement, OnlyTheRecordsWritten) {
  // With a limit of 1 the second record is not written and weighs nothing.
  const auto p = place({{0, 0, 0, 100, 50}, {0, 0, 0, 100, 80}}, 1);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].flag, 0);
  EXPECT_EQ(p[0].mapq, 60);
  EXPECT_TRUE(place({}).empty());
}

TEST(Placement, DeepStackAgainstBruteForce) {
  // Many overlapping records of varied lengths: the stabbing search finds
  // what a pairwise comparison finds.
  std::vector<Row> rows;
  uint32_t x = 12345;
  auto next = [&x]() { return x = x * 1103515245u + 12345u, (x >> 8) & 0xffff; };
  for (int k = 0; k < 300; ++k) {
    const int32_t a = (int32_t)(next() % 900), len = 1 + (int32_t)(next() % 300);
    rows.push_back({(int32_t)(next() % 2), (int32_t)(next() % 2), a, std::min(1000, a + len),
                    1 + (int32_t)(next() % 500)});
  }
  const auto p = place(rows);
  const size_t n = rows.size();
  auto fwd = [&](size_t k, int32_t* q0, int32_t* q1) {
    *q0 = rows[k].rev ? 1000 - rows[k].e1 : rows[k].s1;
    *q1 = rows[k].rev ? 1000 - rows[k].s1 : rows[k].e1;
  };
  std::vector<size_t> rank(n);
  for (size_t k = 0; k < n; ++k) rank[k] = k;
  std::stable_sort(rank.begin(), rank.end(),
                   [&](size_t a, size_t b) { return rows[a].score > rows[b].score; });
  std::vector<size_t> position(n);
  for (size_t r = 0; r < n; ++r) position[rank[r]] = r;
  std::vector<int> secondary(n, 0), seen_chunk(3, 0), expect_flag(n, 0), expect_q(n, 0);
  for (size_t r = 0; r < n; ++r) {
    const size_t k = rank[r];
    int32_t a0, a1;
    fwd(k, &a0, &a1);
    int32_t s2 = 0;
    bool covered = false;
    for (size_t j = 0; j < n; ++j) {
      if (j == k || rows[j].qc != rows[k].qc) continue;
      int32_t b0, b1;
      fwd(j, &b0, &b1);
      if (2 * (std::min(a1, b1) - std::max(a0, b0)) < a1 - a0) continue;
      s2 = std::max(s2, rows[j].score);
      if (position[j] < r && !secondary[j]) covered = true;
    }
    int f = rows[k].rev ? kSamReverse : 0;
    if (seen_chunk[rows[k].qc]++ == 0) {
    } else if (covered) {
      f |= kSamSecondary;
      secondary[k] = 1;
    } else {
      f |= kSamSupplementary;
    }
    expect_flag[k] = f;
    const double q = std::floor(60.0 * (1.0 - (double)s2 / rows[k].score) + 0.5);
    expect_q[k] = (int)std::clamp(q, 0.0, 60.0);
  }
  EXPECT_EQ(flags(p), expect_flag);
  EXPECT_EQ(mapqs(p), expect_q);
}

}  // namespace
