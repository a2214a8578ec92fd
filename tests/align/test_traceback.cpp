#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "align/columns.h"
#include "align/engine.h"
#include "align/extend.h"
#include "align/traceback.h"
#include "core/feature.h"
#include "test_traceback_support.h"

using namespace kelp_engine_test;

namespace {

// Records the columns as letters: M aligned, D/d a sequence 1 letter against
// a gap (opening/extension), I/i a sequence 2 letter against a gap.
struct Recorder {
  static constexpr const char* region_name[3] = {"both", "right", "left"};
  static constexpr const char* path_name[2] = {"both", "right"};
  std::string cols;
  std::vector<std::array<int32_t, 2>> pairs;
  void aligned(int32_t p, int32_t r) {
    cols += 'M';
    pairs.push_back({p, r});
  }
  void gap1(int32_t, int32_t, bool open) { cols += open ? 'D' : 'd'; }
  void gap2(int32_t, int32_t, bool open) { cols += open ? 'I' : 'i'; }
};

std::string columns(Border border, const char* a, const char* b) {
  auto s1 = codes(a), s2 = codes(b);
  s1.push_back(0);  // keeps data() valid for empty regions
  s2.push_back(0);
  Recorder r;
  const int32_t n1 = int32_t(s1.size()) - 1, n2 = int32_t(s2.size()) - 1;
  if (border == Border::left)
    align_region(border, s1.data(), n1, n1, s2.data(), n2, n2, r);
  else
    align_region(border, s1.data(), 0, n1, s2.data(), 0, n2, r);
  return r.cols;
}

struct Counts {
  int32_t mut1[3], ts, tv, gaps, gb1, gb2, go1, go2, mut2[3];
};

Counts counts(const MA& m) {
  return {{m.mutations1[0], m.mutations1[1], m.mutations1[2]},
          m.transitions, m.transversions, m.gaps, m.gap_bases1, m.gap_bases2, m.gap_opens1,
          m.gap_opens2, {m.mutations2[0], m.mutations2[1], m.mutations2[2]}};
}

class Traceback : public ::testing::Test {
 protected:
  Scoring sc;
  Feature f;
  int32_t pair_cells[64 * 64];
  int32_t* pair_rows[64];
  void SetUp() override {
    sc.set(5, -3, -4, 1);
    for (int k = 0; k < 64; ++k) pair_rows[k] = pair_cells + 64 * k;
    std::memset(pair_cells, 0, sizeof pair_cells);
    f.tripairs = pair_rows;
  }
  MA blank() {
    MA m;
    std::memset(&m, 0, sizeof m);
    return m;
  }
  int tri_total(const int32_t* t) {
    int n = 0;
    for (int k = 0; k < 64; ++k) n += t[k];
    return n;
  }
};

TEST_F(Traceback, WorkedExampleBetweenAnchors) {
  auto s1 = codes("ACGTTACG"), s2 = codes("ACGAC");
  Band b;
  band_fill(&b, Border::both, s1.data(), 0, 8, s2.data(), 0, 5);
  EXPECT_EQ(b.W, 8);
  const int32_t corner = band_index(b, 8, 5);
  EXPECT_EQ(b.mt[corner], -17);
  EXPECT_EQ(b.in[corner], -11);
  band_release(&b);
  // Codes 1, 1, 1, 3, 5, 2, 1, 3.
  EXPECT_EQ(columns(Border::both, "ACGTTACG", "ACGAC"), "MMMDdMMD");

  MA m = blank();
  uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
  alignment_SG_stats_Border_noflush(s1.data(), 0, 8, s2.data(), 0, 5, sq, ss, sm, &m, &f);
  Counts c = counts(m);
  EXPECT_EQ(c.ts + c.tv, 0);
  EXPECT_EQ(c.gaps, 3);
  EXPECT_EQ(c.gb1, 3);
  EXPECT_EQ(c.gb2, 0);
  EXPECT_EQ(c.go1, 2);
  EXPECT_EQ(c.go2, 0);
}

TEST_F(Traceback, TieOrdersAndEmptySides) {
  struct Case {
    int32_t mismatch;  // 0: default costs
    const char* s1;
    const char* s2;
    const char* cols;
  } cases[] = {
      // A tie between the two gap directions consumes the longer region's
      // letter first when tracing back (sequence 1 on equal lengths).
      {-30, "C", "G", "Id"},
      {-30, "C", "GT", "Dii"},
      {-30, "GT", "C", "Idd"},
      // mt = in at the end corner: the aligned pair.
      {-20, "C", "G", "M"},
      // An opening (here from the shorter side) beats an equal extension.
      {0, "ACTA", "TAC", "DdMMI"},
      // One side empty: a single gap opened by its first column.
      {0, "AAA", "", "Ddd"},
      {0, "", "GC", "Ii"},
      {0, "", "", ""},
  };
  for (const Case& k : cases) {
    if (k.mismatch)
      sc.set(5, k.mismatch, k.mismatch, 1);
    else
      sc.set(5, -3, -4, 1);
    EXPECT_EQ(columns(Border::both, k.s1, k.s2), k.cols) << k.s1 << " / " << k.s2;
  }
}

TEST_F(Traceback, MismatchDearerThanTwoGaps) {
  sc.set(5, -30, -30, 1);
  auto s1 = codes("C"), s2 = codes("G");
  MA m = blank();
  uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
  alignment_SG_stats_Border_noflush(s1.data(), 0, 1, s2.data(), 0, 1, sq, ss, sm, &m, &f);
  Counts c = counts(m);
  EXPECT_EQ(c.gaps, 2);
  EXPECT_EQ(c.gb1, 1);
  EXPECT_EQ(c.gb2, 1);
  EXPECT_EQ(c.go2, 1);
  EXPECT_EQ(c.go1, 0);
  EXPECT_EQ(c.ts + c.tv, 0);
}

TEST_F(Traceback, KAgainstZeroCountsOneOpening) {
  auto s1 = codes("ACGTA"), s2 = codes("T");
  for (Border border : {Border::both, Border::right}) {
    MA m = blank();
    uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
    if (border == Border::both)
      alignment_SG_stats_Border_noflush(s1.data(), 0, 5, s2.data(), 0, 0, sq, ss, sm, &m, &f);
    else
      right_alignment_SG_stats_Border(s1.data(), 0, 0, s2.data(), 0, 1, sq, ss, sm, &m, &f);
    Counts c = counts(m);
    if (border == Border::both) {
      EXPECT_EQ(c.gaps, 5);
      EXPECT_EQ(c.gb1, 5);
      EXPECT_EQ(c.go1, 1);
    } else {
      EXPECT_EQ(c.gaps, 1);
      EXPECT_EQ(c.gb2, 1);
      EXPECT_EQ(c.go2, 1);
    }
    EXPECT_EQ(tri_total(f.tri1), 0);  // letters facing gaps never enter the trinucleotides
  }
}

// Overlap trimming can leave an anchor of no column inside a gap run; the
// run is still opened once, on the side of its first column.
TEST_F(Traceback, GapRunThroughAnEmptyAnchorOpensOnce) {
  const char* flank = "ACGTACGTAC";
  const char* tail = "GGCCAAGGTT";
  struct Case {
    const char* mid1;
    const char* mid2;
    std::vector<std::array<int32_t, 3>> anchors;  // after the first one, (0, 0, 10)
    int32_t go1, go2, gaps;
  } cases[] = {
      // 5 query letters, the empty anchor after the third.
      {"TTGCA", "", {{13, 10, 0}, {15, 10, 10}}, 1, 0, 5},
      // 3 query letters, then across the empty anchor 3 subject letters.
      {"TTG", "CAT", {{13, 10, 0}, {13, 13, 10}}, 1, 0, 6},
      // An aligned column after the empty anchor ends the run: two runs.
      {"TTGA", "ACAT", {{13, 10, 0}, {13, 10, 1}, {14, 14, 10}}, 1, 1, 6},
  };
  for (const Case& k : cases) {
    const std::string a = std::string(flank) + k.mid1 + tail, b = std::string(flank) + k.mid2 + tail;
    auto s1 = codes(a.c_str()), s2 = codes(b.c_str());
    std::vector<tuple> t;
    t.push_back(tuple{nullptr, 10, 0, 10});
    for (auto& x : k.anchors) t.push_back(tuple{nullptr, x[1] + x[2], x[1] - x[0], x[2]});
    for (size_t i = 0; i + 1 < t.size(); ++i) t[i].next = &t[i + 1];
    MA m = blank();
    m.tuples = &t[0];
    m.end1 = int32_t(s1.size());
    m.end2 = int32_t(s2.size());
    alignment_stats_MA(s1.data(), s2.data(), &m, &f);
    EXPECT_EQ(m.gaps, k.gaps) << k.mid1;
    EXPECT_EQ(m.gap_opens1, k.go1) << k.mid1;
    EXPECT_EQ(m.gap_opens2, k.go2) << k.mid1;
    // The openings are the gap runs of the rebuilt columns.
    static const ColumnNames names = {{"b", "r", "l"}, {"b", "r"}};
    AlignmentColumns cols;
    alignment_columns_MA(s1.data(), s2.data(), &m, names, &cols);
    int runs = 0;
    char prev = 'M';
    for (const ColumnRun& run : cols.runs) {
      if (run.op != 'M' && prev == 'M') ++runs;
      prev = run.op;
    }
    EXPECT_EQ(m.gap_opens1 + m.gap_opens2, runs) << k.mid1;
  }
}

TEST_F(Traceback, LeftBorderBoxStartIsAlwaysAligned) {
  // Left of the anchor: GA against A. The best alignment would be G/- A/A;
  // the box start pairs G with A anyway, and A is left facing a gap next to
  // the anchor.
  EXPECT_EQ(columns(Border::left, "GA", "A"), "MD");
  // Mirrored to the right, the same letters align without the forced pair.
  EXPECT_EQ(columns(Border::right, "AG", "A"), "MD");

  auto s1 = codes("GA"), s2 = codes("A");
  MA m = blank();
  uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
  left_alignment_SG_stats_Border(s1.data(), 2, 2, s2.data(), 1, 1, sq, ss, sm, &m, &f);
  Counts c = counts(m);
  EXPECT_EQ(c.ts, 1);
  EXPECT_EQ(c.mut1[0], 1);
  EXPECT_EQ(c.gb1, 1);
  EXPECT_EQ(c.go1, 1);
}

TEST_F(Traceback, LeftBorderIsTheMirrorOfTheRightOne) {
  // Aligned outwards from the anchor, the reversed letters give the right
  // border's columns read backwards; the opening sits next to the anchor.
  EXPECT_EQ(columns(Border::right, "ACGTTAC", "ACGAC"), "MMMDdMM");
  EXPECT_EQ(columns(Border::left, "CATTGCA", "CAGCA"), "MMdDMMM");
}

TEST_F(Traceback, NeverPairsALetterWithItselfInSelfComparison) {
  struct Restore {
    ~Restore() { gp_self_chunk = 0; }
  } restore;
  gp_self_chunk = 1;  // one buffer on both sides is one sequence
  auto buf = codes("AAAA");
  Recorder r;
  align_region(Border::both, buf.data(), 0, 2, buf.data(), 0, 2, r);
  EXPECT_EQ(r.cols, "IMD");
  ASSERT_EQ(r.pairs.size(), 1u);
  EXPECT_EQ(r.pairs[0], (std::array<int32_t, 2>{0, 1}));
  // The same letters in two buffers align straight.
  auto other = codes("AAAA");
  Recorder straight;
  align_region(Border::both, buf.data(), 0, 2, other.data(), 0, 2, straight);
  EXPECT_EQ(straight.cols, "MM");

  // Left of an anchor at (4, 5) on ACCAC: the straight path would pair
  // positions 2 and 3 with themselves.
  auto rep = codes("ACCAC");
  Recorder left;
  align_region(Border::left, rep.data(), 4, 3, rep.data(), 5, 5, left);
  EXPECT_EQ(left.cols, "MMMiI");
  for (auto& pr : left.pairs) EXPECT_NE(pr[0], pr[1]);
  auto rep2 = codes("ACCAC");
  Recorder apart;
  align_region(Border::left, rep.data(), 4, 3, rep2.data(), 5, 5, apart);
  EXPECT_EQ(apart.cols, "MIMMI");

  // Outside the one-chunk self-comparison (a chunk of a larger file against
  // itself) one buffer aligns as two.
  gp_self_chunk = 0;
  Recorder shared;
  align_region(Border::both, buf.data(), 0, 2, buf.data(), 0, 2, shared);
  EXPECT_EQ(shared.cols, "MM");
  Recorder shared_left;
  align_region(Border::left, rep.data(), 4, 3, rep.data(), 5, 5, shared_left);
  EXPECT_EQ(shared_left.cols, apart.cols);
}

TEST_F(Traceback, ColumnCountingRules) {
  struct Case {
    const char* s1;
    const char* s2;
    int32_t ts, tv;
    int trimatch;  // runs of three matches counted
  } cases[] = {
      {"NRU", "nrT", 0, 0, 1},  // case, ambiguity codes and U/T are the same letters
      {"R", "N", 1, 0, 0},      // fold 4 ^ 6 = 2
      {"Y", "U", 0, 1, 0},
      {"AAAAA", "AAGAA", 1, 0, 0},
      {"ACGTAC", "ACGTAC", 0, 0, 4},
  };
  for (const Case& k : cases) {
    MA m = blank();
    std::memset(f.trimatch, 0, sizeof f.trimatch);
    auto s1 = codes(k.s1), s2 = codes(k.s2);
    uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
    ungapped_alignment_stats(s1.data(), 0, s2.data(), 0, int32_t(s1.size()), sq, ss, sm, &m, &f);
    EXPECT_EQ(m.transitions, k.ts) << k.s1;
    EXPECT_EQ(m.transversions, k.tv) << k.s1;
    EXPECT_EQ(tri_total(f.trimatch), k.trimatch) << k.s1;
  }
}

TEST_F(Traceback, MismatchCodonPositions) {
  auto s1 = codes("AAAAAAAAAA"), s2 = codes("AAAAAAAAAAAAAAAAAA");
  s1[7] = codes("C")[0];
  MA m = blank();
  uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
  ungapped_alignment_stats(s1.data(), 7, s2.data(), 12, 1, sq, ss, sm, &m, &f);
  EXPECT_EQ(m.mutations1[1], 1);
  EXPECT_EQ(m.mutations2[0], 1);
  EXPECT_EQ(m.mutations1[0] + m.mutations1[2] + m.mutations2[1] + m.mutations2[2], 0);
}

TEST_F(Traceback, TrinucleotidesAcrossGaps) {
  // Query ACG-TAAA against subject AC-CTAAA: two anchors around a one-letter
  // region on each side (G against C, mismatch dearer than two gaps).
  sc.set(5, -30, -30, 1);
  auto s1 = codes("ACGTAAA"), s2 = codes("ACCTAAA");
  Anchors a{{0, 0, 2}, {3, 3, 4}};
  MA m = make_ma(a, 0, 0, 7, 7);
  alignment_stats_MA(s1.data(), s2.data(), &m, &f);
  EXPECT_EQ(m.gaps, 2);
  // tri1 skips G (it faces a gap): AC T AAA gives ACT, CTA, TAA, AAA.
  const int ACT = 16 * 0 + 4 * 1 + 3, CTA = 16 * 1 + 4 * 3 + 0, TAA = 48, AAA = 0;
  EXPECT_EQ(f.tri1[ACT], 1);
  EXPECT_EQ(f.tri1[CTA], 1);
  EXPECT_EQ(f.tri1[TAA], 1);
  EXPECT_EQ(f.tri1[AAA], 1);
  EXPECT_EQ(tri_total(f.tri1), 4);
  EXPECT_EQ(tri_total(f.tri2), 4);
  // After the gaps, TAA is the first complete match run (T, A, then A).
  EXPECT_EQ(f.trimatch[TAA], 1);
  EXPECT_EQ(f.trimatch[AAA], 1);
  EXPECT_EQ(tri_total(f.trimatch), 2);
  // The AAA column stays out of the pair table: three pairs, not four.
  int pairs = 0;
  for (int k = 0; k < 64 * 64; ++k) pairs += pair_cells[k];
  EXPECT_EQ(pairs, 3);
  EXPECT_EQ(f.tripairs[ACT][ACT], 1);
}

TEST_F(Traceback, BordersNeedLettersOnBothSides) {
  // Box edges that coincide with the anchor on one sequence only: the
  // letters between them are not gap columns.
  auto s1 = codes("TTACGTACGTTT"), s2 = codes("ACGTACGT");
  Anchors a{{2, 0, 8}};
  MA m = make_ma(a, 0, 0, 12, 8);
  alignment_stats_MA(s1.data(), s2.data(), &m, &f);
  EXPECT_EQ(m.gaps, 0);
  EXPECT_EQ(tri_total(f.tri1), 6);

  // With letters on both sides, both borders are realigned: GG/G on the
  // left (box start G/G, then G against a gap), CC/C on the right (an
  // aligned pair wins the tie at the end corner: C/- then C/C).
  auto t1 = codes("GGACGTACGTCC"), t2 = codes("GACGTACGTC");
  Anchors b{{2, 1, 8}};
  MA n = make_ma(b, 0, 0, 12, 10);
  alignment_stats_MA(t1.data(), t2.data(), &n, &f);
  EXPECT_EQ(n.gaps, 2);
  EXPECT_EQ(n.gap_bases1, 2);
  EXPECT_EQ(n.gap_opens1, 2);
  EXPECT_EQ(n.transitions + n.transversions, 0);
}

TEST_F(Traceback, WideRegionBeyondTheKeptTables) {
  // 4000 letters against 1000 of their middle: two gap runs of 1500.
  std::mt19937 rng(7);
  std::vector<uint8_t> s1(4000);
  for (auto& c : s1) c = uint8_t(rng() % 4);
  std::vector<uint8_t> s2(s1.begin() + 1500, s1.begin() + 2500);
  MA m = blank();
  uint32_t sq = 0xFC000000u, ss = sq, sm = sq;
  alignment_SG_stats_Border_noflush(s1.data(), 0, 4000, s2.data(), 0, 1000, sq, ss, sm, &m, &f);
  EXPECT_EQ(m.gaps, 3000);
  EXPECT_EQ(m.gap_bases1, 3000);
  EXPECT_EQ(m.gap_opens1, 2);
  EXPECT_EQ(m.transitions + m.transversions, 0);
  EXPECT_EQ(tri_total(f.tri1), 998);
}

TEST_F(Traceback, TwoWorkersAtOnceCountTheSame) {
  // The strand workers realign concurrently, each with its own Feature.
  std::mt19937 rng(11);
  std::vector<uint8_t> s1(3000), s2;
  for (auto& c : s1) c = uint8_t(rng() % 4);
  s2 = s1;
  for (size_t k = 50; k < s2.size(); k += 97) s2[k] = uint8_t((s2[k] + 1) % 4);
  s2.erase(s2.begin() + 1000, s2.begin() + 1003);
  Anchors a{{0, 0, 40}, {1500, 1497, 40}, {2900, 2897, 40}};
  auto run = [&](Feature* g, int32_t** rows, MA* out) {
    g->tripairs = rows;
    for (int k = 0; k < 20; ++k) {
      *out = make_ma(a, 0, 0, 2940, 2937);
      alignment_stats_MA(s1.data(), s2.data(), out, g);
    }
  };
  Feature g1, g2;
  std::vector<int32_t> c1(64 * 64), c2(64 * 64);
  int32_t* r1[64];
  int32_t* r2[64];
  for (int k = 0; k < 64; ++k) {
    r1[k] = c1.data() + 64 * k;
    r2[k] = c2.data() + 64 * k;
  }
  MA m1, m2, m0;
  std::thread t1(run, &g1, r1, &m1), t2(run, &g2, r2, &m2);
  t1.join();
  t2.join();
  m0 = make_ma(a, 0, 0, 2940, 2937);
  alignment_stats_MA(s1.data(), s2.data(), &m0, &f);
  for (const MA* m : {&m1, &m2}) {
    EXPECT_EQ(m->gaps, m0.gaps);
    EXPECT_EQ(m->gap_opens1, m0.gap_opens1);
    EXPECT_EQ(m->transitions + m->transversions, m0.transitions + m0.transversions);
  }
  EXPECT_EQ(m0.gaps, 3);
  EXPECT_EQ(m0.transitions + m0.transversions, 30);
  EXPECT_EQ(c1, c2);
}

}  // namespace
