// One-to-one trimming: the pieces kept for each overlap shape, their
// coordinates and recounted statistics, and no letter in two alignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/params.h"
#include "core/rundata.h"
#include "hits/records.h"
#include "report/onetoone.h"
#include "report/sort.h"

namespace {

constexpr int32_t kSize = 5000;

// Alignment: one or two ungapped pieces {start1, start2, length} on its
// strand (a fixed array: a table of nested vectors upsets the compiler's
// initialisation analysis).
struct Planted {
  std::array<std::array<int32_t, 3>, 2> pieces;
  int32_t count;
  int32_t score;
  int32_t reverse;
};
// A box: start1, end1 (on the strand), start2, end2.
using Box = std::array<int32_t, 4>;

class OneToOneTest : public ::testing::Test {
 protected:
  // Every letter an A: every aligned pair matches, so a piece's score is
  // known, and its entropy is 0 (the entropy filter is off here).
  std::vector<uint8_t> letters = std::vector<uint8_t>(kSize, 0);
  char name[2] = "x";
  char* names[1] = {name};
  int32_t sizes[1] = {kSize};
  int64_t starts[1] = {0};
  double saved_entropy = 0, saved_e = 0, saved_k = 0, saved_lambda = 0;

  void SetUp() override {
    if (!gp_substitution) gp_substitution = int_directtable(32, 32);
    FillSubstitutionMatrix();
    // The default sort, -s 70.
    gp_sort_key = sort_criterion_keys[gp_sort % 10];
    gp_group_key = sort_group_keys[gp_sort_mode];
    gv_seq[0] = SeqData{letters.data(), kSize, 1, names, sizes, starts, nullptr, nullptr};
    gv_seq[1] = gv_seq[0];
    gv_data_rev = letters.data();
    saved_entropy = gp_entropy;
    saved_e = gp_expectation;
    saved_k = gp_k;
    saved_lambda = gp_lambda;
    gp_entropy = 0;
    gp_expectation = 1e10;  // a threshold below every piece's score
    gp_k = 0.1;
    gp_lambda = 0.2;
  }
  void TearDown() override {
    gv_seq[0] = gv_seq[1] = SeqData{};
    gv_data_rev = nullptr;
    gp_entropy = saved_entropy;
    gp_expectation = saved_e;
    gp_k = saved_k;
    gp_lambda = saved_lambda;
  }

  void plant(const Planted& p) {
    MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
    tuple** link = &ma->tuples;
    for (int32_t k = 0; k < p.count; ++k) {
      const std::array<int32_t, 3>& t = p.pieces[k];
      *link = CreateTuple(t[1] + t[2], t[1] - t[0], t[2]);
      link = &(*link)->next;
    }
    ma->start1 = p.pieces.front()[0];
    ma->start2 = p.pieces.front()[1];
    ma->end1 = p.pieces[p.count - 1][0] + p.pieces[p.count - 1][2];
    ma->end2 = p.pieces[p.count - 1][1] + p.pieces[p.count - 1][2];
    ma->score = p.score;
    ma->reverse = (uint8_t)p.reverse;
    (gv_ma_tail ? gv_ma_tail->next : gv_ma_head) = ma;
    gv_ma_tail = ma;
  }

  std::vector<Box> run(const std::vector<Planted>& planted, OneToOneCounts* counts) {
    gv_ma_head = gv_ma_tail = nullptr;
    for (const Planted& p : planted) plant(p);
    std::vector<const MA*> untouched;
    for (MA* ma = gv_ma_head; ma; ma = ma->next) untouched.push_back(ma);
    keep_one_to_one_MA(counts);
    std::vector<Box> out;
    for (MA* ma = gv_ma_head; ma; ma = ma->next) {
      out.push_back({ma->start1, ma->end1, ma->start2, ma->end2});
      // Each kept alignment is consistent: its statistics are those of its
      // columns, its score theirs (5 a match, -16 to open a gap, -4 on).
      const int32_t qlen = ma->end1 - ma->start1, slen = ma->end2 - ma->start2;
      EXPECT_EQ(ma->gap_bases1 - ma->gap_bases2, qlen - slen);
      EXPECT_EQ(ma->transitions + ma->transversions, 0);
      const int32_t pairs = std::min(qlen, slen) - std::min(ma->gap_bases1, ma->gap_bases2);
      const bool piece = std::find(untouched.begin(), untouched.end(), ma) == untouched.end();
      if (piece && ma->gaps == 0) {
        EXPECT_EQ(ma->score, 5 * pairs);
      }
      EXPECT_EQ(gv_ma_tail == ma, ma->next == nullptr);
    }
    no_letter_twice();
    for (MA* ma = gv_ma_head; ma;) {
      MA* next = ma->next;
      FreeMA(ma);
      ma = next;
    }
    gv_ma_head = gv_ma_tail = nullptr;
    return out;
  }

  // Boxes of the kept alignments pairwise disjoint on the query (forward
  // strand) and on the subject.
  void no_letter_twice() {
    std::vector<std::array<int32_t, 2>> q, s;
    for (MA* ma = gv_ma_head; ma; ma = ma->next) {
      q.push_back(ma->reverse ? std::array<int32_t, 2>{kSize - ma->end1, kSize - ma->start1}
                              : std::array<int32_t, 2>{ma->start1, ma->end1});
      s.push_back({ma->start2, ma->end2});
    }
    for (auto* v : {&q, &s}) {
      std::sort(v->begin(), v->end());
      for (size_t i = 1; i < v->size(); ++i)
        EXPECT_LE((*v)[i - 1][1], (*v)[i][0]) << "letters in two alignments";
    }
  }
};

const Planted kA = {{{{0, 0, 300}}}, 1, 5000, 0};  // the better alignment in every shape

TEST_F(OneToOneTest, EachOverlapShapeLeavesTheFreeColumns) {
  struct Case {
    const char* shape;
    Planted b;
    std::vector<Box> pieces;  // of b, in the order written (score order)
    uint64_t trimmed, dropped, pieces_dropped;
  };
  const std::vector<Case> cases = {
      {"query overlap", {{{{200, 1000, 300}}}, 1, 100, 0}, {{300, 500, 1100, 1300}}, 1, 0, 0},
      {"subject overlap", {{{{1000, 200, 300}}}, 1, 100, 0}, {{1100, 1300, 300, 500}}, 1, 0, 0},
      // Diagonal -150: the query is free from 300 on, the subject only
      // from 300, that is query 450.
      {"both, the subject binding", {{{{250, 100, 300}}}, 1, 100, 0}, {{450, 550, 300, 400}}, 1, 0, 0},
      {"both, the query binding", {{{{100, 250, 300}}}, 1, 100, 0}, {{300, 400, 450, 550}}, 1, 0, 0},
      {"nested in the better one", {{{{100, 2000, 100}}}, 1, 100, 0}, {}, 0, 1, 0},
      {"a piece of 20 columns is dropped", {{{{0, 1000, 320}}}, 1, 100, 0}, {}, 0, 1, 1},
      {"a piece of 30 columns is kept", {{{{0, 1000, 330}}}, 1, 100, 0}, {{300, 330, 1300, 1330}}, 1, 0, 0},
      // Reverse strand: forward query 200-500 is strand 4500-4800, of
      // which forward 200-300 (strand 4700-4800) is taken.
      {"query overlap on the reverse strand", {{{{4500, 1000, 300}}}, 1, 100, 1},
       {{4500, 4700, 1000, 1200}}, 1, 0, 0},
      // A cut inside a gap: the piece starts at the next aligned pair.
      {"cut in a query gap", {{{{200, 1000, 60}, {270, 1060, 230}}}, 2, 100, 0},
       {{300, 500, 1090, 1290}}, 1, 0, 0},
      {"cut just before a query gap", {{{{250, 1000, 50}, {310, 1050, 200}}}, 2, 100, 0},
       {{310, 510, 1050, 1250}}, 1, 0, 0},
      {"no overlap: unchanged", {{{{1000, 1000, 300}}}, 1, 100, 0}, {{1000, 1300, 1000, 1300}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    OneToOneCounts counts;
    std::vector<Box> got = run({c.b, kA}, &counts);
    std::vector<Box> want = {{0, 300, 0, 300}};
    want.insert(want.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(got, want);
    const int s = c.b.reverse;
    EXPECT_EQ(counts.trimmed[s], c.trimmed);
    EXPECT_EQ(counts.dropped[s], c.dropped);
    EXPECT_EQ(counts.pieces_dropped[s], c.pieces_dropped);
    EXPECT_EQ(counts.trimmed[1 - s] + counts.dropped[1 - s] + counts.pieces_dropped[1 - s], 0u);
  }
}

TEST_F(OneToOneTest, TheBetterOneNestedLeavesTwoPieces) {
  OneToOneCounts counts;
  const Planted a = {{{{400, 400, 100}}}, 1, 5000, 0};
  const Planted b = {{{{0, 2000, 1000}}}, 1, 100, 0};
  // The longer piece scores more and comes first.
  EXPECT_EQ(run({b, a}, &counts),
            (std::vector<Box>{{400, 500, 400, 500}, {500, 1000, 2500, 3000}, {0, 400, 2000, 2400}}));
  EXPECT_EQ(counts.trimmed[0], 1u);
}

TEST_F(OneToOneTest, AGappedPieceKeepsItsGapAndItsScore) {
  OneToOneCounts counts;
  // b: 100 pairs, 10 query letters against a gap, 200 pairs; its first 50
  // query letters are taken by a.
  const std::vector<Box> got =
      run({{{{{250, 1000, 100}, {360, 1100, 200}}}, 2, 100, 0}, kA}, &counts);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], (Box{300, 560, 1050, 1300}));
}

TEST_F(OneToOneTest, TakenInScoreOrderWhateverTheListOrder) {
  OneToOneCounts counts;
  const Planted b = {{{{200, 1000, 300}}}, 1, 100, 0};
  const Planted c = {{{{400, 2000, 300}}}, 1, 50, 0};  // b keeps 300-500, c then 500-700
  // Both pieces score 1000: written in list order.
  EXPECT_EQ(run({c, b, kA}, &counts),
            (std::vector<Box>{{0, 300, 0, 300}, {500, 700, 2100, 2300}, {300, 500, 1100, 1300}}));
  EXPECT_EQ(counts.trimmed[0], 2u);
}

}  // namespace
