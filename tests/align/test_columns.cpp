#include <gtest/gtest.h>

#include <string>

#include "align/columns.h"
#include "align/psl.h"
#include "test_traceback_support.h"

using namespace kelp_engine_test;

namespace {

std::string cigar(const AlignmentColumns& c) {
  std::string s;
  for (const ColumnRun& r : c.runs) s += std::to_string(r.length) + r.op;
  return s;
}

const ColumnNames kNames = {{"both", "right", "left"}, {"both", "right"}};

class Columns : public ::testing::Test {
 protected:
  Scoring sc;
  void SetUp() override { sc.set(5, -3, -4, 1); }
};

TEST_F(Columns, RunsAndTheirEnds) {
  struct Case {
    const char* name;
    const char* q;
    const char* s;
    Anchors anchors;
    int32_t start1, start2, end1, end2;
    const char* runs;      // the rebuilt columns
    const char* box_runs;  // the same, spanning the whole box
    int32_t first1, first2;
  } cases[] = {
      // The worked example: one query letter against no subject letter.
      {"one query letter between anchors", "TTGACCTAGGCATCGATTGCAGGCTAACGTTAGCCAGTAC",
       "GGTTGACCTAGGCATCGATGCAGGCTAACGTTAGCCAGTAC", {{2, 4, 15}, {18, 19, 18}}, 2, 4, 36, 37,
       "15M1I18M", "15M1I18M", 2, 4},
      {"left box start then gap", "GAACGT", "AACGT", {{2, 1, 4}}, 0, 0, 6, 5, "1M1I4M", "1M1I4M",
       0, 0},
      {"ends with a gap", "ACGTTA", "ACGTT", {{0, 0, 4}}, 0, 0, 6, 5, "5M1I", "5M1I", 0, 0},
      // Borders left out because only one sequence has letters there: the
      // letters become gap columns only where the whole box is spelt out.
      {"one-sided left border", "TTACGT", "ACGT", {{2, 0, 4}}, 0, 0, 6, 4, "4M", "2I4M", 0, 0},
      {"one-sided right border", "ACGT", "ACGTGG", {{0, 0, 4}}, 0, 0, 4, 6, "4M", "4M2D", 0, 0},
      {"one-sided on both ends", "CCACGT", "ACGTAA", {{2, 0, 4}}, 0, 0, 6, 6, "4M", "2I4M2D", 0,
       0},
  };
  for (Case& k : cases) {
    auto a = codes(k.q), b = codes(k.s);
    MA m = make_ma(k.anchors, k.start1, k.start2, k.end1, k.end2);
    AlignmentColumns c;
    alignment_columns_MA(a.data(), b.data(), &m, kNames, &c);
    EXPECT_EQ(cigar(c), k.runs) << k.name;
    alignment_box_columns(a.data(), b.data(), &m, &c);
    EXPECT_EQ(cigar(c), k.box_runs) << k.name;
    EXPECT_EQ(c.first1, k.first1) << k.name;
    EXPECT_EQ(c.first2, k.first2) << k.name;
    EXPECT_EQ(c.end1, k.end1) << k.name;
    EXPECT_EQ(c.end2, k.end2) << k.name;
  }
}

// Over the aligned columns: matches (same letter, upper-case query letter),
// repMatches (same letter, lower-case query letter), nCount (an N on either
// side) and misMatches add up to the blocks; gap columns count in none.
TEST_F(Columns, PslLetterCounts) {
  struct Case {
    const char* name;
    const char* q;
    const char* s;
    int32_t matches, mismatches, repmatches, ncount;
  } cases[] = {
      {"upper case, no N", "ACGTACGTAC", "ACGTACCTAC", 9, 1, 0, 0},
      {"soft-masked query", "ACgtACGTac", "ACGTacGTAG", 6, 1, 3, 0},
      {"soft-masked subject only", "ACGTACGTAC", "acgtacgtac", 10, 0, 0, 0},
      {"N on either side, either case", "ANGTnCGTAC", "ACGNACGTNC", 6, 0, 0, 4},
      {"U against T, R against r", "AUGRACGTAC", "ATGrACGTAC", 10, 0, 0, 0},
  };
  for (Case& k : cases) {
    auto a = codes(k.q), b = codes(k.s);
    Anchors an{{0, 0, 10}};
    MA m = make_ma(an, 0, 0, 10, 10);
    PslColumns c;
    alignment_PSL_columns(a.data(), b.data(), &m, &c);
    EXPECT_EQ(c.matches, k.matches) << k.name;
    EXPECT_EQ(c.mismatches, k.mismatches) << k.name;
    EXPECT_EQ(c.repmatches, k.repmatches) << k.name;
    EXPECT_EQ(c.ncount, k.ncount) << k.name;
  }
  // A gapped alignment: the gap column holds a lower-case letter and an N,
  // neither of which is counted.
  auto a = codes("ACGTnACGTa"), b = codes("ACGTACGTa");
  Anchors an{{0, 0, 4}, {5, 4, 5}};
  MA m = make_ma(an, 0, 0, 10, 9);
  PslColumns c;
  alignment_PSL_columns(a.data(), b.data(), &m, &c);
  EXPECT_EQ(c.sizes, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(c.matches + c.mismatches + c.repmatches + c.ncount, 9);
  EXPECT_EQ(c.repmatches, 1);
  EXPECT_EQ(c.ncount, 0);
}

// The score of the columns the forms show: substitution scores of the
// aligned pairs, and per run of gap columns (whichever sequences its letters
// are in) the opening and an extension for each further column.
TEST_F(Columns, ScoreOfTheShownColumns) {
  struct Case {
    const char* name;
    int32_t transition, other;
    const char* q;
    const char* s;
    Anchors anchors;
    int32_t start1, start2, end1, end2;
    int32_t score;
  } cases[] = {
      {"aligned pairs only", -3, -4, "ACGTACGTAC", "ACGTACCTAC", {{0, 0, 10}}, 0, 0, 10, 10,
       9 * 5 - 4},
      {"a transition and a one-letter gap", -3, -4, "GAACGT", "AACGT", {{2, 1, 4}}, 0, 0, 6, 5,
       -3 - 16 + 4 * 5},
      {"box letters outside the columns count as gaps", -3, -4, "CCACGT", "ACGTAA", {{2, 0, 4}},
       0, 0, 6, 6, -16 - 4 + 4 * 5 - 16 - 4},
      // Mismatches dearer than a gap: the subject letter then the query
      // letter, one run of two gap columns, as the realignment prices it.
      {"a gap on one sequence then the other is one run", -30, -30, "ACGTCACGT", "ACGTGACGT",
       {{0, 0, 4}, {5, 5, 4}}, 0, 0, 9, 9, 8 * 5 - 16 - 4},
  };
  for (Case& k : cases) {
    sc.set(5, k.transition, k.other, 1);
    auto a = codes(k.q), b = codes(k.s);
    MA m = make_ma(k.anchors, k.start1, k.start2, k.end1, k.end2);
    EXPECT_EQ(alignment_score_MA(a.data(), b.data(), &m), k.score) << k.name;
  }
  // Far beyond the 32-bit range: saturated, at a value a cost can still be
  // added to.
  AlignmentColumns huge;
  huge.runs.push_back(ColumnRun{'I', int32_t(1) << 30, 0, 0});
  EXPECT_EQ(columns_score(nullptr, nullptr, huge), -1056964608);
}

}  // namespace
