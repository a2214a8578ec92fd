#include <gtest/gtest.h>

#include <string>

#include "align/psl.h"
#include "test_traceback_support.h"

using namespace kelp_engine_test;

namespace {

class Psl : public ::testing::Test {
 protected:
  Scoring sc;
  void SetUp() override { sc.set(5, -3, -4, 1); }
  // The four block columns as the PSL line writes them.
  std::string blocks(const char* q, const char* s, const MA& m) {
    auto a = codes(q), b = codes(s);
    Capture out;
    alignment_PSL_MA(a.data(), b.data(), &m, 4);
    std::fputc('\t', out.f);
    alignment_PSL_MA(a.data(), b.data(), &m, 3);
    std::fputc('\t', out.f);
    alignment_PSL_MA(a.data(), b.data(), &m, 1);
    std::fputc('\t', out.f);
    alignment_PSL_MA(a.data(), b.data(), &m, 2);
    return out.text();
  }
};

const char* kQuery = "TTGACCTAGGCATCGATTGCAGGCTAACGTTAGCCAGTAC";
const char* kSubject = "GGTTGACCTAGGCATCGATGCAGGCTAACGTTAGCCAGTAC";

TEST_F(Psl, WorkedExamples) {
  Anchors a{{2, 4, 15}, {18, 19, 18}};
  EXPECT_EQ(blocks(kQuery, kSubject, make_ma(a, 2, 4, 36, 37)), "2\t15,18,\t2,18,\t4,19,");
  // A 14-letter first anchor: TT against T between the anchors becomes a
  // gap column and an aligned pair that opens the second block.
  Anchors b{{2, 4, 14}, {18, 19, 18}};
  EXPECT_EQ(blocks(kQuery, kSubject, make_ma(b, 2, 4, 36, 37)), "2\t14,19,\t2,17,\t4,18,");
}

TEST_F(Psl, BlockBoundaries) {
  struct Case {
    const char* name;
    const char* q;
    const char* s;
    Anchors anchors;
    int32_t start1, start2, end1, end2;
    int mismatch;  // 0: default costs
    const char* expected;
  } cases[] = {
      {"no gap", "ACGTACGT", "ACGTACGT", {{0, 0, 8}}, 0, 0, 8, 8, 0, "1\t8,\t0,\t0,"},
      // C against G, dearer than a subject gap followed by a query gap: one
      // gap run of two directions separates the two blocks.
      {"two-way gap run", "ACGTCACGT", "ACGTGACGT", {{0, 0, 4}, {5, 5, 4}}, 0, 0, 9, 9, -30,
       "2\t4,4,\t0,5,\t0,5,"},
      // GA / A left of the anchor: the box start pair, then A against a gap.
      {"left box start then gap", "GAACGT", "AACGT", {{2, 1, 4}}, 0, 0, 6, 5, 0,
       "2\t1,4,\t0,2,\t0,1,"},
      // Letters before the anchor on the query only: the block still starts
      // at the box start.
      {"one-sided left border", "TTACGT", "ACGT", {{2, 0, 4}}, 0, 0, 6, 4, 0,
       "1\t4,\t0,\t0,"},
      // A trailing gap column adds no block.
      {"ends with a gap", "ACGTTA", "ACGTT", {{0, 0, 4}}, 0, 0, 6, 5, 0, "1\t5,\t0,\t0,"},
  };
  for (Case& k : cases) {
    if (k.mismatch)
      sc.set(5, k.mismatch, k.mismatch, 1);
    else
      sc.set(5, -3, -4, 1);
    EXPECT_EQ(blocks(k.q, k.s, make_ma(k.anchors, k.start1, k.start2, k.end1, k.end2)),
              k.expected)
        << k.name;
  }
}

TEST_F(Psl, OtherSelectorsWriteNothing) {
  auto q = codes("ACGT");
  Anchors a{{0, 0, 4}};
  MA m = make_ma(a, 0, 0, 4, 4);
  Capture out;
  alignment_PSL_MA(q.data(), q.data(), &m, 0);
  alignment_PSL_MA(q.data(), q.data(), &m, 5);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
