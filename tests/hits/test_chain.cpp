// Chaining of pending chains into alignments, and the -O threshold rule.
#include <gtest/gtest.h>

#include <string>

#include "align/extend.h"
#include "hits/chain.h"
#include "hits_support.h"

namespace {

using hits_test::codes;
using hits_test::Worker;

class Chain : public testing::Test {
 protected:
  void SetUp() override { hits_test::default_search_parameters(); }
};

std::vector<int32_t> sizes(const tuple* t) {
  std::vector<int32_t> v;
  for (; t; t = t->next) v.push_back(t->size);
  return v;
}

// A segment X of 20 letters at position 10 of both sequences, between
// flanks that never match (A against C), so extensions add nothing.
struct Flanked {
  std::vector<uint8_t> s1, s2;
  Flanked() {
    const std::string x = "GATTACAGCTTGACCGTAGC";
    s1 = codes(std::string(10, 'A') + x + std::string(10, 'A'));
    s2 = codes(std::string(10, 'C') + x + std::string(10, 'C'));
  }
};

// Two tuples of one diagonal overlapping by 3 letters link with
// -3 * 5 - 16 = -31; the overlap is taken off the end of the first and the
// start of the second.
TEST_F(Chain, OverlapOfThreeLinksAtMinus31) {
  Flanked q;
  Worker w;
  tuple* a = w.make(10, 10, 12);  // [10, 22)
  tuple* b = w.make(19, 19, 11);  // [19, 30)
  tuplelist* tl = w.chain({a, b});
  ExtendTupleList(tl, q.s1.data(), 40, q.s2.data(), 40, &w.f);
  ASSERT_EQ(w.alignments(), 1);
  const MA* m = w.f.ma_head;
  EXPECT_EQ(m->score, 60 + 55 - 31);
  EXPECT_EQ(m->start1, 10);
  EXPECT_EQ(m->start2, 10);
  EXPECT_EQ(m->end1, 30);
  EXPECT_EQ(m->end2, 30);
  EXPECT_EQ(sizes(m->tuples), (std::vector<int32_t>{9, 8}));
  EXPECT_EQ(a->pos, 19);
  EXPECT_EQ(b->pos, 30);
  EXPECT_EQ(tl->tuples, nullptr);
}

TEST_F(Chain, ResolveOverlaps) {
  struct Case {
    int32_t ax, ay, as, bx, by, bs;     // starts and sizes of A and B
    int32_t a_pos, a_size, b_pos, b_size;
  } cases[] = {
      {10, 10, 12, 19, 19, 11, 19, 9, 30, 8},   // overlap 3 on both
      {10, 10, 12, 20, 18, 10, 18, 8, 28, 6},   // overlaps 2 and 4: both lose 4
      {10, 10, 2, 7, 7, 13, 10, 0, 20, 8},      // A shrinks to nothing at its start
      {10, 10, 5, 20, 30, 5, 15, 5, 35, 5},     // apart: unchanged
  };
  for (const Case& c : cases) {
    for (int32_t off : {0, 1000}) {
      tuple a{nullptr, c.ay + c.as, c.ay - c.ax + off, c.as};
      tuple b{nullptr, c.by + c.bs, c.by - c.bx + off, c.bs};
      ResolveOverlaps(off, &a, &b);
      EXPECT_EQ(a.pos, c.a_pos) << c.ax << " " << c.bx;
      EXPECT_EQ(a.size, c.a_size) << c.ax << " " << c.bx;
      EXPECT_EQ(b.pos, c.b_pos) << c.ax << " " << c.bx;
      EXPECT_EQ(b.size, c.b_size) << c.ax << " " << c.bx;
    }
  }
}

TEST_F(Chain, ResolveOverlapsWarnsWhenTheSecondEndsBeforeTheFirst) {
  tuple a{nullptr, 62, 0, 12};  // [50, 62)
  tuple b{nullptr, 30, 0, 10};  // [20, 30)
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ResolveOverlaps(0, &a, &b);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "* Warning : \"negative tuple size in RESOLVE_OVERLAPS\" \n");
  EXPECT_EQ(out,
            "\t tuple : [(       50,       62),(       50,       62)] \t diag :         0 \t size "
            ":        12 \n"
            "\t tuple : [(       20,       30),(       20,       30)] \t diag :         0 \t size "
            ":        10 \n");
  EXPECT_EQ(a.size, 12);
  EXPECT_EQ(b.size, 10);
}

// A chain of one weak tuple inside a long identical stretch is still
// extended: greedily first (full windows on both sides), then banded.
TEST_F(Chain, OneTupleChainIsAlwaysExtended) {
  std::mt19937 rng(7);
  const auto s = codes(hits_test::random_dna(rng, 300));
  const auto t = s;
  Worker w(100);
  tuplelist* tl = w.chain({w.make(150, 150, 4)});
  ExtendTupleList(tl, s.data(), 300, t.data(), 300, &w.f);
  ASSERT_EQ(w.alignments(), 1);
  const MA* m = w.f.ma_head;
  const int32_t gdr = gp_delta_rho;
  EXPECT_EQ(m->start1, 150 - gdr);
  EXPECT_EQ(m->start2, 150 - gdr);
  EXPECT_EQ(m->end1, 154 + gdr);
  EXPECT_EQ(m->end2, 154 + gdr);
  EXPECT_EQ(m->score, 5 * (4 + 2 * gdr));
}

// N links after A, but the stronger K further on links better from A
// directly: N is freed and the alignment is anchored on A and K only.
TEST_F(Chain, LookAheadSkipsToABetterTuple) {
  std::mt19937 rng(11);
  std::string x = hits_test::random_dna(rng, 200);
  x.replace(62, 7, "ACGACGA");  // N: [62, 66) on sequence 1 = [65, 69) on sequence 2
  const auto s = codes(x);
  const auto t = s;
  Worker w;
  tuple* a = w.make(40, 40, 20);
  tuple* n = w.make(62, 65, 4);
  tuple* k = w.make(75, 75, 20);
  tuplelist* tl = w.chain({a, n, k});
  // The conditions of the look-ahead hold for these letters.
  const int32_t sN = ungapped_score(s.data(), 62, t.data(), 65, 4);
  const int32_t sK = ungapped_score(s.data(), 75, t.data(), 75, 20);
  const int32_t lAN = banded_gap_score(s.data(), 60, 2, t.data(), 60, 5, sN + 25, &w.f);
  const int32_t lAK = banded_gap_score(s.data(), 60, 15, t.data(), 60, 15, sK + 25, &w.f);
  const int32_t lNK = banded_gap_score(s.data(), 66, 9, t.data(), 69, 6, sK + 25, &w.f);
  ASSERT_GT(lAN + sN + 100, 100);
  ASSERT_GT(lAK + sK, sK + lAN + sN + lNK);

  ExtendTupleList(tl, s.data(), 200, t.data(), 200, &w.f);
  ASSERT_EQ(w.alignments(), 1);
  const MA* m = w.f.ma_head;
  ASSERT_EQ(sizes(m->tuples).size(), 2u);
  EXPECT_EQ(m->tuples, a);
  EXPECT_EQ(a->next, k);
  EXPECT_EQ(m->score, 100 + lAK + sK + 5 * 40 + 5 * 105);
  EXPECT_EQ(m->start1, 0);
  EXPECT_EQ(m->end1, 200);
}

// The walk's other outcomes on one chain: a tuple too weak to keep is
// dropped, a distant stronger one closes the run and starts a new one.
TEST_F(Chain, RunsCloseAndWeakTuplesDrop) {
  std::mt19937 rng(5);
  std::string a = hits_test::random_dna(rng, 400);
  a.replace(70, 230, std::string(230, 'A'));
  std::string b = a;
  b.replace(70, 230, std::string(230, 'C'));  // nothing matches from 70 to 300
  const auto s = codes(a), t = codes(b);
  Worker w(30);
  tuple* first = w.make(40, 40, 20);   // 100
  tuple* weak = w.make(100, 100, 6);   // mismatches only
  tuple* far = w.make(320, 320, 30);   // 150
  tuplelist* tl = w.chain({first, weak, far});
  ExtendTupleList(tl, s.data(), 400, t.data(), 400, &w.f);
  ASSERT_EQ(w.alignments(), 2);
  EXPECT_EQ(w.f.ma_head->tuples, first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(w.f.ma_tail->tuples, far);
  EXPECT_EQ(w.f.ma_head->end1, 70);
  EXPECT_EQ(w.f.ma_tail->start1, 300);
  EXPECT_EQ(tl->tuples, nullptr);
}

TEST_F(Chain, LowComplexityBoxIsRejected) {
  Worker w;
  gp_entropy = 2.8;
  const auto s = codes(std::string(60, 'A')), t = codes(std::string(60, 'A'));
  tuplelist* tl = w.chain({w.make(20, 20, 20)});
  ExtendTupleList(tl, s.data(), 60, t.data(), 60, &w.f);
  EXPECT_EQ(w.alignments(), 0);
  EXPECT_EQ(tl->tuples, nullptr);
  EXPECT_EQ(w.macount[9], 1);  // the candidate (300) was counted before the test
}

// With -O 2 the third candidate of bit length 7 (64..127) raises a lower
// threshold to 127; later candidates of that class or below are rejected.
TEST_F(Chain, OLimitRaisesTheThreshold) {
  Worker w(50);
  gp_nbO = 2;
  testing::internal::CaptureStderr();
  CheckCountMA(&w.f, 64);
  CheckCountMA(&w.f, 127);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  CheckCountMA(&w.f, 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n* Warning : \"-O limit reached => increasing score threshold\" \n"
            "the score threshold is now = 127\n");
  EXPECT_EQ(w.f.min_score.load(), 127);
  EXPECT_EQ(w.macount[7], 3);
  testing::internal::CaptureStderr();
  CheckCountMA(&w.f, 90);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  Flanked q;  // a candidate of 100 (20 matches): counted, then rejected
  tuplelist* tl = w.chain({w.make(10, 10, 20)});
  ExtendTupleList(tl, q.s1.data(), 40, q.s2.data(), 40, &w.f);
  EXPECT_EQ(w.alignments(), 0);
  EXPECT_EQ(w.macount[7], 5);
}

TEST_F(Chain, CheckCountMAClasses) {
  Worker w(1 << 30);
  const struct {
    int32_t score;
    int cls;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {64, 7}, {127, 7}, {128, 8},
               {INT32_MAX, 31}};
  for (const auto& c : cases) {
    const int before = w.macount[c.cls];
    CheckCountMA(&w.f, c.score);
    EXPECT_EQ(w.macount[c.cls], before + 1) << c.score;
  }
}

}  // namespace
