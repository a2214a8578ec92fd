// Sort keys, radix sort and the three merges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "report/sort.h"

namespace {

// Holds the records of one test; the id of an MA is kept in its score field
// unless the test sorts on the score itself, so tests read ids through `id`.
struct Pool {
  std::deque<MA> store;
  std::vector<int> ids;
  MA* make(int id, int32_t score, int32_t chunk = 0, int32_t query_chunk = 0, uint8_t reverse = 0) {
    store.push_back(MA{});
    MA* ma = &store.back();
    ma->score = score;
    ma->chunk = chunk;
    ma->query_chunk = query_chunk;
    ma->reverse = reverse;
    ma->start1 = id;  // id travels in start1 for score-sorted tests
    return ma;
  }
};

// Links the records in order; returns head, sets tail.
MA* link(std::vector<MA*> v, MA** tail) {
  for (size_t i = 0; i + 1 < v.size(); ++i) v[i]->next = v[i + 1];
  if (!v.empty()) v.back()->next = nullptr;
  *tail = v.empty() ? nullptr : v.back();
  return v.empty() ? nullptr : v.front();
}

std::vector<int> ids(const MA* head) {
  std::vector<int> out;
  for (const MA* m = head; m; m = m->next) out.push_back(m->start1);
  return out;
}

void set_sort(int32_t code) {
  gp_sort = code;
  gp_sort_mode = code / 10;
  gp_sort_key = sort_criterion_keys[code % 10];
  gp_group_key = sort_group_keys[code / 10];
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_sort(70);
    gv_ma_head = gv_ma_tail = nullptr;
  }
  void TearDown() override {
    set_sort(70);
    gv_ma_head = gv_ma_tail = nullptr;
    gv_seq[0] = SeqData{};
    gv_seq[1] = SeqData{};
  }
  Pool pool;
};

TEST_F(SortTest, CriterionKeys) {
  int32_t sizes[2] = {100, 50};
  gv_seq[0].chunksize = sizes;
  struct Case {
    int criterion;
    MA ma;
    int32_t key;
  };
  auto ma = [](auto&& fill) {
    MA m{};
    fill(m);
    return m;
  };
  const Case cases[] = {
      {0, ma([](MA& m) { m.score = -7; }), -7},
      // 1000 x 2.8f in single precision is 2800 (2799.99... in double).
      {1, ma([](MA& m) { m.entropy = 2.8f; }), 2800},
      {2, ma([](MA& m) { m.mutual_information = -1.2345f; }), -1234},
      {3, ma([](MA& m) { m.score = 101; m.entropy = 2.5f; }), 252},
      // Forward: distance from the end of the query range to the chunk end.
      {4, ma([](MA& m) { m.query_chunk = 1; m.start1 = 10; m.end1 = 50; }), 0},
      {4, ma([](MA& m) { m.query_chunk = 0; m.start1 = 10; m.end1 = 40; }), 60},
      {4, ma([](MA& m) { m.reverse = 1; m.start1 = 10; m.end1 = 40; }), 10},
      {5, ma([](MA& m) { m.start2 = 99; }), 2147483647 - 99},
      // 3 differences over 7 + 100 columns: 1000 - 3000/107 = 1000 - 28.
      {6, ma([](MA& m) { m.transitions = 1; m.transversions = 1; m.gaps = 1; m.gap_bases1 = 7;
                         m.start2 = 0; m.end2 = 100; }), 972},
      {7, ma([](MA& m) { m.transitions = 2; m.gap_bases1 = 1; m.start1 = 0; m.end1 = 7; }), 572},
      {8, ma([](MA& m) { m.transversions = 1; m.gap_bases2 = 2; m.start2 = 5; m.end2 = 9; }), 250},
      // Empty alignments: no division, lowest key.
      {6, ma([](MA& m) { m.gaps = 1; }), 0},
      {7, ma([](MA& m) { m.transitions = 1; m.start1 = m.end1 = 30; }), 0},
      {8, ma([](MA& m) { m.transitions = 1; m.start2 = m.end2 = 30; }), 0},
      // Saturates instead of leaving the 32-bit range.
      {3, ma([](MA& m) { m.score = 2000000000; m.entropy = 5.0f; }), 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sort_criterion_keys[c.criterion](&c.ma), c.key) << "criterion " << c.criterion;
}

TEST_F(SortTest, GroupKeys) {
  gv_seq[0].nbchunks = 3;
  gv_seq[1].nbchunks = 2;
  MA a{};
  a.query_chunk = 2;
  a.chunk = 1;
  for (int mode = 0; mode < 4; ++mode) EXPECT_EQ(sort_group_keys[mode], nullptr);
  EXPECT_EQ(sort_group_keys[4](&a), 2);
  EXPECT_EQ(sort_group_keys[5](&a), 1);
  EXPECT_EQ(sort_group_keys[6](&a), 2);
  EXPECT_EQ(sort_group_keys[7](&a), 1);
  // Every pair of a 3 x 2 run gets its own number.
  std::vector<int32_t> seen;
  for (int q = 0; q < 3; ++q)
    for (int s = 0; s < 2; ++s) {
      MA m{};
      m.query_chunk = q;
      m.chunk = s;
      const int32_t k = sort_group_keys[8](&m);
      for (int32_t o : seen) EXPECT_NE(o, k);
      seen.push_back(k);
    }
}

TEST_F(SortTest, RadixDescendingStableUnsignedLow31Bits) {
  set_sort(0);
  struct Case {
    std::vector<int32_t> keys;
    std::vector<int> order;  // ids (positions in keys) after the sort
  };
  const Case cases[] = {
      {{3, 9, 3, 1, 9}, {1, 4, 0, 2, 3}},
      // A negative key sorts as a large one; 0 after every negative key.
      {{0, -5, 7, -1, 0}, {3, 1, 2, 0, 4}},
      // Bit 31 is never examined: INT32_MIN and 0 tie and keep their order.
      {{0, INT32_MIN, 1}, {2, 0, 1}},
      {{42}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<MA*> v;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      v.push_back(pool.make((int)i, c.keys[i]));
      v.back()->start1 = (int32_t)i;
    }
    MA* tail;
    MA* head = link(v, &tail);
    radix_sort_MA(&head, &tail, 1073741824u, 0);
    EXPECT_EQ(ids(head), c.order);
    EXPECT_EQ(tail->start1, c.order.back());
    EXPECT_EQ(tail->next, nullptr);
  }
  MA* head = nullptr;
  MA* tail = pool.make(0, 0);
  radix_sort_MA(&head, &tail, 1073741824u, 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
}

// Against a stable sort on the unsigned low 31 bits, descending: records
// one by one, and blocks of distinct subject chunks by their first key.
TEST_F(SortTest, RadixMatchesStableSortOnRandomKeys) {
  set_sort(70);
  std::mt19937 rng(7);
  for (int keep_runs = 0; keep_runs < 2; ++keep_runs) {
    for (int round = 0; round < 20; ++round) {
      pool.store.clear();
      std::vector<MA*> v;
      std::vector<std::pair<uint32_t, std::vector<int>>> blocks;
      const int n = 1 + (int)(rng() % 300);
      for (int i = 0; i < n; ++i) {
        // Few distinct keys (ties), some negative, some with high bits.
        const int32_t keys[] = {(int32_t)(rng() % 8), -(int32_t)(rng() % 4), (int32_t)rng()};
        const int32_t key = keys[rng() % 3];
        const bool new_block = i == 0 || rng() % 3 == 0;
        v.push_back(pool.make(i, key, (int32_t)blocks.size() - (new_block ? 0 : 1)));
        if (!keep_runs || new_block) blocks.push_back({(uint32_t)key & 0x7FFFFFFFu, {}});
        blocks.back().second.push_back(i);
      }
      std::stable_sort(blocks.begin(), blocks.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      std::vector<int> want;
      for (const auto& b : blocks) want.insert(want.end(), b.second.begin(), b.second.end());
      MA* tail;
      MA* head = link(v, &tail);
      radix_sort_MA(&head, &tail, 1073741824u, keep_runs);
      ASSERT_EQ(ids(head), want) << "keep_runs " << keep_runs << " round " << round;
      EXPECT_EQ(tail->start1, want.back());
      EXPECT_EQ(tail->next, nullptr);
    }
  }
}

TEST_F(SortTest, RadixKeepRunsMovesBlocksByFirstKey) {
  set_sort(70);  // group key: subject chunk
  // Blocks: chunk 0 {5, 50}, chunk 1 {20, 1}, chunk 2 {30}.
  std::vector<MA*> v = {pool.make(0, 5, 0), pool.make(1, 50, 0), pool.make(2, 20, 1),
                        pool.make(3, 1, 1), pool.make(4, 30, 2)};
  MA* tail;
  MA* head = link(v, &tail);
  radix_sort_MA(&head, &tail, 1073741824u, 1);
  EXPECT_EQ(ids(head), (std::vector<int>{4, 2, 3, 0, 1}));
  EXPECT_EQ(tail, v[1]);
  // Without runs the same list is sorted element by element.
  head = link(v, &tail);
  radix_sort_MA(&head, &tail, 1073741824u, 0);
  EXPECT_EQ(ids(head), (std::vector<int>{1, 4, 2, 0, 3}));
}

TEST_F(SortTest, StrandSortWholeListOrRunsOfOneSubjectChunk) {
  Feature f;
  auto build = [&] {
    pool.store.clear();
    std::vector<MA*> v = {pool.make(0, 10, 1), pool.make(1, 30, 1), pool.make(2, 40, 0),
                          pool.make(3, 20, 1), pool.make(4, 40, 1)};
    f.ma_head = link(v, &f.ma_tail);
  };
  set_sort(10);
  build();
  sort_strand_MA(&f);
  EXPECT_EQ(ids(f.ma_head), (std::vector<int>{2, 4, 1, 3, 0}));
  EXPECT_EQ(f.ma_tail->start1, 0);
  set_sort(70);
  build();
  sort_strand_MA(&f);
  EXPECT_EQ(ids(f.ma_head), (std::vector<int>{1, 0, 2, 4, 3}));
  EXPECT_EQ(f.ma_tail->start1, 3);
  EXPECT_EQ(f.ma_tail->next, nullptr);
}

TEST_F(SortTest, StrandMerge) {
  Feature fwd, rev;
  struct Case {
    int32_t code;
    std::vector<std::pair<int32_t, int32_t>> f, r;  // (score, chunk), ids 0.. then 100..
    std::vector<int> order;
  };
  const Case cases[] = {
      // Equal keys: the reverse strand first.
      {0, {{50, 0}, {20, 0}}, {{50, 0}, {10, 0}}, {100, 0, 1, 101}},
      {70, {{50, 1}, {90, 2}}, {{10, 0}, {60, 1}, {40, 1}}, {100, 101, 0, 102, 1}},
      {70, {}, {{1, 0}}, {100}},
      {70, {{1, 0}}, {}, {0}},
  };
  for (const Case& c : cases) {
    set_sort(c.code);
    pool.store.clear();
    std::vector<MA*> vf, vr;
    for (size_t i = 0; i < c.f.size(); ++i) vf.push_back(pool.make((int)i, c.f[i].first, c.f[i].second));
    for (size_t i = 0; i < c.r.size(); ++i)
      vr.push_back(pool.make(100 + (int)i, c.r[i].first, c.r[i].second, 0, 1));
    fwd.ma_head = link(vf, &fwd.ma_tail);
    rev.ma_head = link(vr, &rev.ma_tail);
    MA* head = nullptr;
    MA* tail = nullptr;
    merge_strand_MA(&fwd, &rev, &head, &tail);
    EXPECT_EQ(ids(head), c.order) << "code " << c.code;
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->start1, c.order.back());
    EXPECT_EQ(tail->next, nullptr);
  }
}

TEST_F(SortTest, MergeIntoGlobalList) {
  struct Case {
    int32_t code;
    std::vector<std::array<int32_t, 3>> g, c;  // (score, chunk, query chunk); ids 0.., 100..
    std::vector<int> order;
    bool warns;
  };
  const Case cases[] = {
      // Mode 0: by key, the older record first on equal keys.
      {0, {{40, 0, 0}, {10, 0, 0}}, {{40, 0, 1}, {20, 0, 1}}, {0, 100, 101, 1}, false},
      // Mode 2: by subject chunk, then key.
      {20, {{40, 0, 0}, {10, 1, 0}}, {{5, 0, 1}, {90, 1, 1}}, {0, 100, 101, 1}, false},
      // Query-chunk blocks: appended, prepended, or put in place with a warning.
      {70, {{1, 0, 0}, {9, 0, 1}}, {{50, 0, 2}, {60, 0, 2}}, {0, 1, 100, 101}, false},
      {70, {{1, 0, 3}}, {{50, 0, 2}}, {100, 0}, false},
      {70, {{1, 0, 1}, {2, 0, 3}}, {{50, 0, 2}}, {0, 100, 1}, true},
      {70, {{1, 0, 2}, {2, 0, 3}}, {{50, 0, 2}}, {100, 0, 1}, true},
      {70, {}, {{50, 0, 2}}, {100}, false},
      {70, {{1, 0, 2}}, {}, {0}, false},
  };
  for (const Case& c : cases) {
    set_sort(c.code);
    pool.store.clear();
    std::vector<MA*> vg, vc;
    for (size_t i = 0; i < c.g.size(); ++i)
      vg.push_back(pool.make((int)i, c.g[i][0], c.g[i][1], c.g[i][2]));
    for (size_t i = 0; i < c.c.size(); ++i)
      vc.push_back(pool.make(100 + (int)i, c.c[i][0], c.c[i][1], c.c[i][2]));
    gv_ma_head = link(vg, &gv_ma_tail);
    MA* ct;
    MA* ch = link(vc, &ct);
    testing::internal::CaptureStderr();
    MergeSort_MALists(&ch, &ct);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ids(gv_ma_head), c.order) << "code " << c.code;
    EXPECT_EQ(gv_ma_tail->start1, c.order.back());
    EXPECT_EQ(gv_ma_tail->next, nullptr);
    EXPECT_EQ(err, c.warns ? "* Warning : \"MergeSort_MALists() : \\\"query chunk sorted\\\" list "
                             "is corrupted\" \n"
                           : "");
  }
}

// The driver's sequence for the default code: two query chunks, each with a
// forward and a reverse list against three subject chunks.
TEST_F(SortTest, DefaultCodeOrdersChunksThenBlocksThenScores) {
  set_sort(70);
  Feature fwd, rev;
  auto chunk = [&](int32_t q, std::vector<std::array<int32_t, 2>> f,
                   std::vector<std::array<int32_t, 2>> r, int base) {
    std::vector<MA*> vf, vr;
    for (auto& x : f) vf.push_back(pool.make(base++, x[0], x[1], q, 0));
    for (auto& x : r) vr.push_back(pool.make(base++, x[0], x[1], q, 1));
    fwd.ma_head = link(vf, &fwd.ma_tail);
    rev.ma_head = link(vr, &rev.ma_tail);
    sort_strand_MA(&fwd);
    sort_strand_MA(&rev);
    MA* h = nullptr;
    MA* t = nullptr;
    merge_strand_MA(&fwd, &rev, &h, &t);
    radix_sort_MA(&h, &t, 1073741824u, 1);
    MergeSort_MALists(&h, &t);
  };
  // Query chunk 0: subject 0 best 30, subject 1 best 80, subject 2 best 50.
  chunk(0, {{10, 0}, {30, 0}, {80, 1}, {50, 2}}, {{20, 0}, {40, 1}, {45, 2}}, 0);
  // Query chunk 1: one subject chunk, alignments by decreasing score.
  chunk(1, {{7, 1}, {9, 1}}, {{8, 1}}, 10);
  std::vector<int32_t> scores;
  for (const MA* m = gv_ma_head; m; m = m->next) scores.push_back(m->score);
  EXPECT_EQ(scores, (std::vector<int32_t>{80, 40, 50, 45, 30, 20, 10, 9, 8, 7}));
}

TEST(EntropyTest, Values) {
  int32_t c[64] = {};
  EXPECT_EQ(trinucleotide_entropy(c), 0.0);
  c[5] = 17;
  EXPECT_EQ(trinucleotide_entropy(c), 0.0);
  for (int i = 0; i < 4; ++i) c[i * 16] = 3;
  c[5] = 0;
  EXPECT_DOUBLE_EQ(trinucleotide_entropy(c), 2.0);
  for (int i = 0; i < 64; ++i) c[i] = 1000;
  EXPECT_NEAR(trinucleotide_entropy(c), 6.0, 1e-12);
}

TEST(MutualInformationTest, DiagonalFromCountsOffDiagonalFromWordProbabilities) {
  std::vector<int32_t> cells(64 * 64, 0);
  std::vector<int32_t*> rows(64);
  for (int i = 0; i < 64; ++i) rows[i] = &cells[i * 64];
  std::vector<double> pcells(64 * 64, 1.0 / 4096);
  std::vector<double*> prow(64);
  for (int i = 0; i < 64; ++i) prow[i] = &pcells[i * 64];
  double** saved = gp_word_probabilities;
  gp_word_probabilities = prow.data();
  EXPECT_EQ(compute_mutual_information(rows.data()), 0.0);
  rows[3][3] = 1;
  rows[9][9] = 1;
  EXPECT_DOUBLE_EQ(compute_mutual_information(rows.data()), -1.0);  // 2 x 1/2 log2 1/2
  rows[3][4] = 5;  // N = 7; the off-diagonal cell contributes p log2 p with p = 1/4096
  const double expected = 2 * (1.0 / 7) * std::log2(1.0 / 7) + (1.0 / 4096) * -12.0;
  EXPECT_NEAR(compute_mutual_information(rows.data()), expected, 1e-12);
  // A zero word probability contributes nothing instead of NaN.
  prow[3][4] = 0.0;
  EXPECT_NEAR(compute_mutual_information(rows.data()), 2 * (1.0 / 7) * std::log2(1.0 / 7), 1e-12);
  gp_word_probabilities = saved;
}

}  // namespace
