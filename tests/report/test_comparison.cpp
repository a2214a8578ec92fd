// Breakpoints of the comparison report: which neighbours are relocations,
// inversions and translocations, on either strand, along either file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/rundata.h"
#include "hits/records.h"
#include "report/comparison.h"

namespace {

// Alignment: query chunk, forward query range, subject chunk and range, strand.
struct Row {
  int32_t qc, q0, q1, sc, s0, s1, reverse;
};

ComparisonFigures figures_of(const std::vector<Row>& rows) {
  static int32_t sizes[2] = {10000, 10000};
  static int64_t starts[2] = {0, 10000};
  gv_seq[0] = SeqData{nullptr, 20000, 2, nullptr, sizes, starts, nullptr, nullptr};
  gv_seq[1] = gv_seq[0];
  MA* head = nullptr;
  MA* tail = nullptr;
  for (const Row& r : rows) {
    MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
    ma->query_chunk = r.qc;
    ma->chunk = r.sc;
    ma->reverse = (uint8_t)r.reverse;
    ma->start1 = r.reverse ? 10000 - r.q1 : r.q0;  // on the alignment's strand
    ma->end1 = r.reverse ? 10000 - r.q0 : r.q1;
    ma->start2 = r.s0;
    ma->end2 = r.s1;
    (tail ? tail->next : head) = ma;
    tail = ma;
  }
  ComparisonFigures f;
  count_one_to_one(head, &f);
  while (head) {
    MA* next = head->next;
    std::free(head);
    head = next;
  }
  gv_seq[0] = gv_seq[1] = SeqData{};
  return f;
}

TEST(ComparisonBreakpoints, ByChunkStrandAndOrder) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int64_t first[3], second[3];  // relocations, inversions, translocations
  };
  const std::vector<Case> cases = {
      {"colinear forward", {{0, 0, 100, 0, 0, 100, 0}, {0, 200, 300, 0, 500, 600, 0}}, {0, 0, 0}, {0, 0, 0}},
      // Reverse neighbours are colinear when the subject runs backwards.
      {"colinear reverse", {{0, 0, 100, 0, 500, 600, 1}, {0, 200, 300, 0, 0, 100, 1}}, {0, 0, 0}, {0, 0, 0}},
      {"out of order forward", {{0, 0, 100, 0, 500, 600, 0}, {0, 200, 300, 0, 0, 100, 0}}, {1, 0, 0}, {1, 0, 0}},
      {"out of order reverse", {{0, 0, 100, 0, 0, 100, 1}, {0, 200, 300, 0, 500, 600, 1}}, {1, 0, 0}, {1, 0, 0}},
      {"strand change", {{0, 0, 100, 0, 0, 100, 0}, {0, 200, 300, 0, 500, 600, 1}}, {0, 1, 0}, {0, 1, 0}},
      // Along the first file the subject chunk changes; along the second
      // each chunk holds one alignment.
      {"other subject chunk", {{0, 0, 100, 0, 0, 100, 0}, {0, 200, 300, 1, 0, 100, 0}}, {0, 0, 1}, {0, 0, 0}},
      {"other query chunk", {{0, 0, 100, 0, 0, 100, 0}, {1, 0, 100, 0, 200, 300, 0}}, {0, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComparisonFigures f = figures_of(c.rows);
    for (int g = 0; g < 2; ++g) {
      const int64_t* want = g == 0 ? c.first : c.second;
      EXPECT_EQ(f.side[g].relocations, want[0]);
      EXPECT_EQ(f.side[g].inversions, want[1]);
      EXPECT_EQ(f.side[g].translocations, want[2]);
    }
    EXPECT_EQ(f.alignments, (int64_t)c.rows.size());
  }
}

}  // namespace
