// Extension and scoring: ungapped scores, banded gap scores, greedy and
// banded x-drop extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/extend.h"
#include "align/traceback.h"
#include "core/feature.h"
#include "core/params.h"

namespace {

std::vector<uint8_t> codes(const std::string& s) {
  static const char letters[] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
  std::vector<uint8_t> v;
  for (char c : s) v.push_back(uint8_t(std::strchr(letters, c) - letters));
  return v;
}

// Default scoring (5, -4, -3, -4; gaps -16, -4) in a table of this test.
void default_scoring(int32_t delta) {
  static int32_t** table = int_directtable(32, 32);
  gp_substitution = table;
  gp_costs[0] = 5, gp_costs[1] = -4, gp_costs[2] = -3, gp_costs[3] = -4;
  FillSubstitutionMatrix();
  gp_gap_open = -16;
  gp_gap_extend = -4;
  gp_delta = delta;
}

// The self-comparison of a one-chunk file for the life of the value: one
// buffer on both sides is one sequence.
struct SelfChunk {
  SelfChunk() { gp_self_chunk = 1; }
  ~SelfChunk() { gp_self_chunk = 0; }
};

struct Work {
  Feature f;
  std::vector<int32_t> buffer = std::vector<int32_t>(4194305);
  Work() {
    f.buffer01 = buffer.data();
    f.buffer01_ints = (int64_t)buffer.size();
  }
};

// Straightforward affine-gap programme over every cell (i1, i2) of the band,
// without any trimming: the values the banded routines must reproduce.
struct Reference {
  static constexpr int32_t NEG = NEG_SCORE;
  int32_t len1, len2, extra;
  std::vector<int32_t> mt, in;
  bool in_band(int32_t i1, int32_t i2) const {
    if (i1 < 0 || i2 < 0 || i1 > len1 || i2 > len2) return false;
    const int32_t D = len1 >= len2 ? i1 - i2 : i2 - i1;
    return D >= -(gp_delta + 1) && D <= extra + gp_delta + 1;
  }
  int32_t& M(int32_t i1, int32_t i2) { return mt[i1 * (len2 + 1) + i2]; }
  int32_t& I(int32_t i1, int32_t i2) { return in[i1 * (len2 + 1) + i2]; }
  static int32_t clampneg(int64_t v) { return v < NEG ? NEG : (int32_t)v; }

  // left: letters are seq[x0 - i]; right: seq[x0 + i - 1].
  Reference(const uint8_t* s1, int32_t x0, int32_t l1, const uint8_t* s2, int32_t y0, int32_t l2,
            bool left, int32_t extra_)
      : len1(l1), len2(l2), extra(extra_), mt((l1 + 1) * (l2 + 1), NEG),
        in((l1 + 1) * (l2 + 1), NEG) {
    for (int32_t i1 = 0; i1 <= l1; ++i1)
      for (int32_t i2 = 0; i2 <= l2; ++i2) {
        if (!in_band(i1, i2)) continue;
        if (i1 == 0 || i2 == 0) {
          const int32_t k = std::max(i1, i2);
          M(i1, i2) = k == 0 ? 0 : NEG;
          I(i1, i2) = k == 0 ? NEG : gp_gap_open + (k - 1) * gp_gap_extend;
          continue;
        }
        const int32_t a = left ? x0 - i1 : x0 + i1 - 1;
        const int32_t b = left ? y0 - i2 : y0 + i2 - 1;
        const int32_t sigma = (same_positions(s1, s2) && a == b) ? NEG : gp_substitution[s1[a]][s2[b]];
        M(i1, i2) = clampneg((int64_t)std::max(M(i1 - 1, i2 - 1), I(i1 - 1, i2 - 1)) + sigma);
        int32_t G = NEG, H = NEG;
        if (in_band(i1 - 1, i2)) G = std::max(G, I(i1 - 1, i2)), H = std::max(H, M(i1 - 1, i2));
        if (in_band(i1, i2 - 1)) G = std::max(G, I(i1, i2 - 1)), H = std::max(H, M(i1, i2 - 1));
        I(i1, i2) = std::max(clampneg((int64_t)G + gp_gap_extend), clampneg((int64_t)H + gp_gap_open));
      }
  }
  int32_t corner() { return std::max(M(len1, len2), I(len1, len2)); }
  // Best match-state cell, first in (row, column) order.
  void best(int32_t* score, int32_t* bi1, int32_t* bi2) {
    *score = 0, *bi1 = 0, *bi2 = 0;
    const bool longer1 = len1 >= len2;
    for (int32_t r = 1; r <= std::min(len1, len2); ++r)
      for (int32_t D = -(gp_delta + 1); D <= gp_delta + 1; ++D) {
        const int32_t iL = D >= 0 ? r + D : r, iS = D >= 0 ? r : r - D;
        const int32_t i1 = longer1 ? iL : iS, i2 = longer1 ? iS : iL;
        if (!in_band(i1, i2)) continue;
        if (M(i1, i2) > *score) *score = M(i1, i2), *bi1 = i1, *bi2 = i2;
      }
  }
};

TEST(UngappedScore, EmptyIsZeroAndSequence2LetterIsTheRow) {
  default_scoring(6);
  const auto a = codes("ACGT"), c = codes("CCGT");
  EXPECT_EQ(ungapped_score(a.data(), 0, c.data(), 0, 0), 0);
  EXPECT_EQ(ungapped_score(a.data(), 0, c.data(), 0, -3), 0);
  EXPECT_EQ(ungapped_score(a.data(), 0, c.data(), 0, 4), -4 + 15);
  // Asymmetric user matrix: A in sequence 1 against C in sequence 2.
  gp_substitution[1][0] = 7;   // row C (sequence 2), column A (sequence 1)
  gp_substitution[0][1] = -9;
  EXPECT_EQ(ungapped_score(a.data(), 0, c.data(), 0, 1), 7);
  default_scoring(6);
}

TEST(BandedGapScore, EmptyRegionsTakeTheRowZeroValue) {
  default_scoring(6);
  Work w;
  const auto s = codes("ACGTACGT");
  EXPECT_EQ(banded_gap_score(s.data(), 2, 0, s.data(), 5, 0, 100, &w.f), 0);
  EXPECT_EQ(banded_gap_score(s.data(), 2, 3, s.data(), 5, 0, 100, &w.f), -24);
  EXPECT_EQ(banded_gap_score(s.data(), 2, 0, s.data(), 5, 3, 100, &w.f), -24);
  EXPECT_EQ(banded_gap_score(s.data(), 2, 1, s.data(), 5, 0, 100, &w.f), -16);
}

// Without trimming the banded results are those of the full band, for both
// shapes of region, on separate buffers and on one buffer (self comparison).
TEST(Banded, MatchFullBandWithoutTrimming) {
  std::mt19937 rng(12345);
  Work w;
  for (int iter = 0; iter < 600; ++iter) {
    default_scoring(iter % 4);
    std::string a, b;
    const int n = 40;
    for (int i = 0; i < n; ++i) a += "ACGT"[rng() % 4];
    b = a;
    for (int i = 0; i < n; ++i)
      if (rng() % 4 == 0) b[i] = "ACGT"[rng() % 4];
    const auto s1 = codes(a), s2 = codes(b);
    // Self cases start on the same position, so the forbidden cells lie on
    // the anchor column, which is never trimmed.
    const bool self = iter % 5 == 0;
    gp_self_chunk = self;
    const uint8_t* p1 = s1.data();
    const uint8_t* p2 = self ? s1.data() : s2.data();
    const int32_t len1 = rng() % 12, len2 = rng() % 12;
    const int32_t x0 = 14 + rng() % 6, y0 = self ? x0 : 14 + rng() % 6;
    const int32_t big = 1 << 28;

    if (len1 > 0 && len2 > 0) {
      Reference ref(p1, x0, len1, p2, y0, len2, false, std::abs(len1 - len2));
      EXPECT_EQ(banded_gap_score(p1, x0, len1, p2, y0, len2, big, &w.f), ref.corner())
          << "iter " << iter;
    }
    for (bool left : {false, true}) {
      Reference ref(p1, x0, len1, p2, y0, len2, left, 0);
      int32_t rs, ri1, ri2;
      ref.best(&rs, &ri1, &ri2);
      int32_t best = 0, e1 = x0, e2 = y0;
      if (left)
        left_banded_extension(p1, x0, len1, p2, y0, len2, big, &best, &e1, &e2, &w.f);
      else
        right_banded_extension(p1, x0, len1, p2, y0, len2, big, &best, &e1, &e2, &w.f);
      EXPECT_EQ(best, rs) << "iter " << iter << " left " << left;
      EXPECT_EQ(e1, left ? x0 - ri1 : x0 + ri1) << "iter " << iter;
      EXPECT_EQ(e2, left ? y0 - ri2 : y0 + ri2) << "iter " << iter;
    }
  }
  gp_self_chunk = 0;
}

TEST(BandedExtension, DeltaOneXdropFiveEndsAfterRowOne) {
  default_scoring(1);
  Work w;
  const auto s = codes("ACGTTGCAAC"), t = codes("ACGTTGCAAC");
  int32_t best = 0, xe = 0, ye = 0;
  right_banded_extension(s.data(), 0, 10, t.data(), 0, 10, 5, &best, &xe, &ye, &w.f);
  EXPECT_EQ(best, 5);
  EXPECT_EQ(xe, 1);
  EXPECT_EQ(ye, 1);
  // The same to the left, from the end of the letters.
  best = 0, xe = 10, ye = 10;
  left_banded_extension(s.data(), 10, 10, t.data(), 10, 10, 5, &best, &xe, &ye, &w.f);
  EXPECT_EQ(best, 5);
  EXPECT_EQ(xe, 9);
  EXPECT_EQ(ye, 9);
}

TEST(BandedExtension, NoRowsLeaveOutputsUnchanged) {
  default_scoring(6);
  Work w;
  const auto s = codes("ACGTACGT");
  for (auto [l1, l2] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    int32_t best = 7, xe = 3, ye = 4;
    right_banded_extension(s.data(), 0, l1, s.data() + 0, 1, l2, 25, &best, &xe, &ye, &w.f);
    left_banded_extension(s.data(), 6, l1, s.data(), 7, l2, 25, &best, &xe, &ye, &w.f);
    EXPECT_EQ(best, 7);
    EXPECT_EQ(xe, 3);
    EXPECT_EQ(ye, 4);
  }
}

// Columns whose cell does not exist (one region used up) are never trimmed.
// Below the anchor: a sequence-1 window of 2 letters against 10 keeps the
// band alive through row 2 (best 10), where equal windows die after row 1.
TEST(BandedTrim, MissingCellsBelowTheAnchorKeepTheBand) {
  default_scoring(1);
  Work w;
  const auto s = codes("ACGTTGCAAC");
  const auto t = codes("ACGTTGCAAC");
  int32_t best = 0, xe = 0, ye = 0;
  right_banded_extension(s.data(), 0, 2, t.data(), 0, 10, 5, &best, &xe, &ye, &w.f);
  EXPECT_EQ(best, 10);
  EXPECT_EQ(xe, 2);
  EXPECT_EQ(ye, 2);
  // The mirror image: the sequence-2 window is the short one.
  best = 0, xe = 0, ye = 0;
  right_banded_extension(s.data(), 0, 10, t.data(), 0, 2, 5, &best, &xe, &ye, &w.f);
  EXPECT_EQ(best, 10);
}

// In banded_gap_score both band ends lose their cells in the same rows.  In
// these two regions every column but the anchor scores below the floor in
// row 1, and the outermost cells of row 1 are missing: trimming stops there
// from both ends, and the end corner keeps its value (ACG/AC: two matches and
// a gap, -6; AC/AC: 10), where counting missing cells as below the floor
// would collapse the band in row 1 and give -bound.
TEST(BandedTrim, GapScoreKeepsAReachableEndCorner) {
  default_scoring(1);
  Work w;
  const auto a = codes("ACG"), b = codes("AC");
  EXPECT_EQ(banded_gap_score(a.data(), 0, 3, b.data(), 0, 2, 12, &w.f), -6);
  const auto c = codes("AC"), d = codes("AC");
  EXPECT_EQ(banded_gap_score(c.data(), 0, 2, d.data(), 0, 2, 5, &w.f), 10);
  // A real collapse still returns -bound: four equal letters, bound 5.
  const auto e = codes("ACGT"), g = codes("ACGT");
  EXPECT_EQ(banded_gap_score(e.data(), 0, 4, g.data(), 0, 4, 5, &w.f), -5);
}

TEST(BandedGapScore, KilledEndCornerIsNegScore) {
  default_scoring(0);
  Work w;
  // 2 letters against 6: the end corner lies 4 diagonals up.  With bound 12
  // row 1 kills every column above the anchor, while the column below it
  // (A against A after one gap: -11) survives, so the band does not die.
  const auto a = codes("GA"), b = codes("ACGTAC");
  EXPECT_GT(banded_gap_score(a.data(), 0, 2, b.data(), 0, 6, 1 << 28, &w.f), NEG_SCORE);
  EXPECT_EQ(banded_gap_score(a.data(), 0, 2, b.data(), 0, 6, 12, &w.f), NEG_SCORE);
  // With bound 10 that column dies as well: the band collapses.
  EXPECT_EQ(banded_gap_score(a.data(), 0, 2, b.data(), 0, 6, 10, &w.f), -10);
}

TEST(Banded, SelfComparisonNeverAlignsALetterWithItself) {
  default_scoring(1);
  Work w;
  const auto s = codes("AAAAAAAA");
  {
    // The region [0, 3) against itself: the main diagonal is forbidden, so
    // the best path opens a gap, aligns two letters, and closes with a gap.
    SelfChunk self;
    EXPECT_EQ(banded_gap_score(s.data(), 0, 3, s.data(), 0, 3, 1 << 28, &w.f), -22);
  }
  // A chunk of a file of several chunks shares its buffer with itself but
  // aligns as with a copy: three matches.
  EXPECT_EQ(banded_gap_score(s.data(), 0, 3, s.data(), 0, 3, 1 << 28, &w.f), 15);
}

// Outside the one-chunk self-comparison every routine gives on one buffer
// what it gives on a copy of it, wherever the two regions lie.
TEST(Extensions, OneBufferIsACopyOutsideTheOneChunkSelfComparison) {
  default_scoring(3);
  Work w;
  const auto s = codes("ACGTTGCAACGGATCCATGCAACGTTAGCATGCAACGGATTCAGCATGCAAC");
  const auto t = s;
  const int32_t n = (int32_t)s.size();
  const struct {
    int32_t x0, y0;
  } cases[] = {{20, 20}, {20, 21}, {21, 20}, {18, 26}, {26, 18}};
  for (const auto& c : cases) {
    const int32_t len = std::min(n - std::max(c.x0, c.y0), 20);
    const int32_t back = std::min(c.x0, c.y0);
    auto run = [&](const uint8_t* b) {
      std::vector<int32_t> out;
      out.push_back(banded_gap_score(s.data(), c.x0, len, b, c.y0, len - 1, 1 << 20, &w.f));
      int32_t best = 0, e1 = c.x0, e2 = c.y0;
      right_banded_extension(s.data(), c.x0, len, b, c.y0, len, 30, &best, &e1, &e2, &w.f);
      out.insert(out.end(), {best, e1, e2});
      best = 0, e1 = c.x0, e2 = c.y0;
      left_banded_extension(s.data(), c.x0, back, b, c.y0, back, 30, &best, &e1, &e2, &w.f);
      out.insert(out.end(), {best, e1, e2});
      best = 0, e1 = c.x0, e2 = c.y0;
      right_greedy_extension(s.data(), c.x0, len, b, c.y0, len, 30, &best, &e1, &e2);
      out.insert(out.end(), {best, e1, e2});
      best = 0, e1 = c.x0, e2 = c.y0;
      left_greedy_extension(s.data(), c.x0, back, b, c.y0, back, 30, &best, &e1, &e2);
      out.insert(out.end(), {best, e1, e2});
      return out;
    };
    const std::vector<int32_t> copy = run(t.data());
    EXPECT_EQ(run(s.data()), copy) << c.x0 << " " << c.y0;
    if (c.x0 == c.y0) {
      // In the one-chunk self-comparison the same start differs.
      SelfChunk self;
      EXPECT_NE(run(s.data()), copy) << c.x0;
    }
  }
}

TEST(BandedWork, WithoutBufferUsesItsOwnArea) {
  default_scoring(1);
  Feature f;  // no buffer01
  const auto a = codes("ACGTACGT"), b = codes("ACGTACGT");
  EXPECT_EQ(banded_gap_score(a.data(), 0, 8, b.data(), 0, 8, 1000, &f), 40);
  // A band wider than a quarter of buffer01.
  Work w;
  gp_delta = 600000;
  EXPECT_EQ(banded_gap_score(a.data(), 0, 8, b.data(), 0, 8, 1000, &w.f), 40);
  default_scoring(6);
}

// A worker's buffer starts small and grows with the widest band it meets:
// the scores are those of a buffer of full size, on random letters with
// wide bands and narrow ones in turn.
TEST(BandedWork, GrowingBufferGivesTheScoresOfAFullOne) {
  std::mt19937 g(7);
  std::vector<uint8_t> a(3000), b(3000);
  for (auto& c : a) c = uint8_t(g() % 4);
  for (size_t i = 0; i < b.size(); ++i) b[i] = g() % 5 == 0 ? uint8_t(g() % 4) : a[i];
  Feature grown;
  initialise_aligment(4194304, &grown);
  const int64_t first = grown.buffer01_ints;
  Work full;
  for (const int32_t delta : {6, 300, 6, 1000, 40}) {
    default_scoring(delta);
    for (const int32_t len : {50, 900, 2999}) {
      const int32_t len2 = std::max(1, len - delta / 2);
      EXPECT_EQ(banded_gap_score(a.data(), 0, len, b.data(), 0, len2, 1000, &grown),
                banded_gap_score(a.data(), 0, len, b.data(), 0, len2, 1000, &full.f))
          << "delta " << delta << ", lengths " << len << ", " << len2;
    }
  }
  EXPECT_GT(grown.buffer01_ints, first);
  EXPECT_LT(grown.buffer01_ints, (int64_t)full.buffer.size());
  std::free(grown.buffer01);
  default_scoring(6);
}

TEST(GreedyExtension, ShortWindowsLeaveOutputsUnchanged) {
  default_scoring(6);
  const auto s = codes("ACGTACGTACGTACGT"), t = codes("ACGTACGTACGTACGT");
  int32_t best = 0, xe = 2, ye = 2;
  right_greedy_extension(s.data(), 2, 6, t.data(), 2, 10, 25, &best, &xe, &ye);
  left_greedy_extension(s.data(), 10, 10, t.data(), 10, 6, 25, &best, &xe, &ye);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(xe, 2);
  EXPECT_EQ(ye, 2);
}

// Sequence 2 is sequence 1 with one letter inserted in front: diagonal 0
// mismatches at once, diagonal 1 matches everywhere.  The walk on diagonal 1
// starts at index 0 with gap_open + gap_extend = -20.
TEST(GreedyExtension, NextDiagonalStartsAtIndexZeroWithOneGapCost) {
  default_scoring(1);
  const auto s = codes("TACACACAC"), t = codes("TGACACACAC");
  struct Case {
    int32_t xdrop, best, xend, yend;
  } cases[] = {
      {0, 0, 1, 1},     // -20 + 5 is below 0: nothing is kept
      {19, 15, 8, 9},   // -20 + 7 matches on diagonal 1
  };
  for (const Case& c : cases) {
    int32_t best = 0, xe = 1, ye = 1;
    right_greedy_extension(s.data(), 1, 8, t.data(), 1, 9, c.xdrop, &best, &xe, &ye);
    EXPECT_EQ(best, c.best) << c.xdrop;
    EXPECT_EQ(xe, c.xend) << c.xdrop;
    EXPECT_EQ(ye, c.yend) << c.xdrop;
  }
}

TEST(GreedyExtension, LeftMirrorsRight) {
  default_scoring(1);
  // Reversed letters of the previous case, extended to the left from the end.
  const auto s = codes("CACACACAT"), t = codes("CACACACAGT");
  int32_t best = 0, xs = 8, ys = 9;
  left_greedy_extension(s.data(), 8, 8, t.data(), 9, 9, 19, &best, &xs, &ys);
  // The first diagonal (j from 1) mismatches; diagonal 1 starts one letter
  // past the (absent) best cell, at j = 1; a left walk uses at most m - 1 = 6
  // letters, so it ends with 6 matches (-20 + 30).
  EXPECT_EQ(best, 10);
  EXPECT_EQ(xs, 2);
  EXPECT_EQ(ys, 2);
}

// Anchors at the very start (right) and end (left) of sequence 2: the
// diagonals below the anchor would read letters outside the chunk; the walks
// end there instead (checked by the address sanitizer build).
TEST(GreedyExtension, StaysInsideTheChunk) {
  default_scoring(4);
  const auto s = codes("AAAAAAAAAAAAAAAAAAAA");
  const std::vector<uint8_t> t(codes("GGGGGGGGGGGGGG"));
  int32_t best = 0, xe = 3, ye = 0;
  right_greedy_extension(s.data(), 3, 14, t.data(), 0, 14, 10, &best, &xe, &ye);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(xe, 3);
  EXPECT_EQ(ye, 0);
  int32_t xs = 17, ys = 14;
  left_greedy_extension_within(s.data(), 17, 14, t.data(), 14, 14, 14, 10, &best, &xs, &ys);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(xs, 17);
  EXPECT_EQ(ys, 14);
}

TEST(GreedyExtension, SelfComparisonEndsAtTheSamePosition) {
  default_scoring(1);
  SelfChunk self;
  // From (0, 1) on a period-3 sequence diagonals 0 and 1 mismatch; diagonal
  // -1 pairs every letter with itself and is abandoned at its first letter.
  const auto s = codes("ACGACGACGACGACGACG");
  int32_t best = 0, xe = 0, ye = 1;
  right_greedy_extension(s.data(), 0, 12, s.data(), 1, 12, 25, &best, &xe, &ye);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(xe, 0);
  EXPECT_EQ(ye, 1);
  // On separate buffers diagonal -1 matches all along: -20 + 5 * 11.
  const auto t = codes("ACGACGACGACGACGACG");
  right_greedy_extension(s.data(), 0, 12, t.data(), 1, 12, 25, &best, &xe, &ye);
  EXPECT_EQ(best, 35);
}

}  // namespace
