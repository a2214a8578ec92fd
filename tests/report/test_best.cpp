// Best placement: which alignments stay, in which order, and the counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/records.h"
#include "report/best.h"

namespace {

// One alignment: query chunk, subject chunk, strand, start1, end1 (on the
// alignment's strand), start2, end2, score. Query chunks have 1000 letters.
struct Row {
  int32_t qc, sc, rev, s1, e1, s2, e2, score;
};

struct Result {
  std::vector<int> kept;  // row indices, in list order
  uint64_t dropped[2] = {0, 0};
};

Result run(const std::vector<Row>& rows, int32_t mode, bool reversed_list = false) {
  static const int32_t sizes[3] = {1000, 1000, 1000};
  MA* head = nullptr;
  MA* tail = nullptr;
  for (size_t k = 0; k < rows.size(); ++k) {
    const size_t i = reversed_list ? rows.size() - 1 - k : k;
    const Row& r = rows[i];
    MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
    ma->query_chunk = r.qc;
    ma->chunk = r.sc;
    ma->reverse = (uint8_t)r.rev;
    ma->start1 = r.s1;
    ma->end1 = r.e1;
    ma->start2 = r.s2;
    ma->end2 = r.e2;
    ma->score = r.score;
    ma->entropy = (float)i;  // the row, to recognise it
    (tail ? tail->next : head) = ma;
    tail = ma;
  }
  Result res;
  keep_best_MA(&head, &tail, mode, 3, sizes, 3, res.dropped);
  for (MA* ma = head; ma;) {
    res.kept.push_back((int)ma->entropy);
    if (!ma->next) {
      EXPECT_EQ(ma, tail);
    }
    MA* next = ma->next;
    std::free(ma);
    ma = next;
  }
  if (!head) {
    EXPECT_EQ(tail, nullptr);
  }
  return res;
}

TEST(BestPlacement, AtMostATenthOfTheQueryLettersAlreadyKept) {
  const std::vector<Row> rows = {
      {0, 0, 0, 0, 100, 0, 100, 100},        // 0 kept: the best
      {0, 0, 0, 90, 190, 1000, 1100, 90},    // 1 kept: 10 of 100 letters in 0
      {0, 0, 0, 85, 185, 2000, 2100, 89},    // 2 dropped: 15 in 0
      {0, 1, 0, 300, 400, 0, 100, 80},       // 3 kept
      {0, 2, 0, 394, 506, 0, 112, 70},       // 4 dropped: 6 in 3 and 6 in 5, more than 11.2
      {0, 2, 0, 500, 600, 500, 600, 75},     // 5 kept: touches 3
      {0, 1, 0, 700, 800, 0, 100, 60},       // 6 kept, other subject chunk
      {0, 2, 0, 700, 800, 0, 100, 50},       // 7 dropped: same query letters as 6
      {0, 0, 1, 905, 1000, 0, 95, 40},       // 8 dropped: forward 0-95, in 0
      {0, 0, 1, 0, 100, 3000, 3100, 40},     // 9 kept: forward 900-1000
      {1, 0, 0, 0, 100, 0, 100, 30},         // 10 kept: another query chunk
  };
  const Result r = run(rows, kBestQuery);
  EXPECT_EQ(r.kept, (std::vector<int>{0, 1, 3, 5, 6, 9, 10}));
  EXPECT_EQ(r.dropped[0], 3u);
  EXPECT_EQ(r.dropped[1], 1u);
}

TEST(BestPlacement, BothAlsoLimitsTheSubjectLetters) {
  const std::vector<Row> rows = {
      {0, 0, 0, 0, 100, 0, 100, 100},      // 0 kept
      {1, 0, 1, 0, 100, 50, 150, 90},      // 1 dropped with both: half its subject letters in 0
      {1, 0, 0, 500, 600, 145, 245, 80},   // 2 kept: 1 is not kept, 0 ends at 100
      {2, 0, 0, 0, 100, 95, 195, 70},      // 3 dropped with both: 5 subject letters in 0, 50 in 2
  };
  EXPECT_EQ(run(rows, kBestQuery).kept, (std::vector<int>{0, 1, 2, 3}));
  const Result r = run(rows, kBestBoth);
  EXPECT_EQ(r.kept, (std::vector<int>{0, 2}));
  EXPECT_EQ(r.dropped[0], 1u);
  EXPECT_EQ(r.dropped[1], 1u);
}

// Equal scores: lower subject chunk first, then forward before reverse, then
// the query range; the list order only matters between identical boxes.
TEST(BestPlacement, TiesDoNotDependOnTheListOrder) {
  const std::vector<Row> rows = {
      {0, 1, 0, 0, 100, 0, 100, 50},       // 0 dropped: subject chunk 1 after 0
      {0, 0, 1, 900, 1000, 0, 100, 50},    // 1 dropped: reverse after forward
      {0, 0, 0, 0, 100, 200, 300, 50},     // 2 kept
      {0, 0, 0, 50, 150, 0, 100, 50},      // 3 dropped: starts later than 2
  };
  for (bool reversed : {false, true}) {
    const Result r = run(rows, kBestQuery, reversed);
    EXPECT_EQ(r.kept, (std::vector<int>{2})) << reversed;
  }
}

}  // namespace
