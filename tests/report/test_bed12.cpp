// BED12 blocks from the rebuilt columns, against blocks read off the
// alignment's letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../align/test_traceback_support.h"
#include "align/columns.h"
#include "report/bed12.h"

using namespace kelp_engine_test;

namespace {

// An alignment written as two rows of equal length, '-' for a gap. Its
// anchors are its runs of aligned pairs, so that the engine has only
// one-sided regions to fill and the columns it rebuilds are the rows.
struct Rows {
  std::string q, s;
  std::vector<uint8_t> qcodes() const { return codes(letters(q).c_str()); }
  std::vector<uint8_t> scodes() const { return codes(letters(s).c_str()); }
  static std::string letters(const std::string& row) {
    std::string t;
    for (char c : row)
      if (c != '-') t += c;
    return t;
  }
  Anchors anchors() const {
    Anchors a{};
    a.t.clear();
    int32_t p = 0, r = 0;
    for (size_t k = 0; k < q.size(); ++k) {
      const bool pair = q[k] != '-' && s[k] != '-';
      const bool open = k > 0 && q[k - 1] != '-' && s[k - 1] != '-';
      if (pair && open)
        a.t.back().size += 1, a.t.back().pos += 1;
      else if (pair)
        a.t.push_back(tuple{nullptr, r + 1, r - p, 1});
      p += q[k] != '-';
      r += s[k] != '-';
    }
    for (size_t k = 0; k + 1 < a.t.size(); ++k) a.t[k].next = &a.t[k + 1];
    return a;
  }
  // Read off the letters: a query letter facing a gap is a hole, except at
  // either end, where it belongs to the first or last block.
  void expected(std::vector<int32_t>* sizes, std::vector<int32_t>* starts) const {
    std::vector<bool> hole;
    for (size_t k = 0; k < q.size(); ++k)
      if (q[k] != '-') hole.push_back(s[k] == '-');
    size_t lo = 0, hi = hole.size();
    while (lo < hi && hole[lo]) hole[lo++] = false;
    while (hi > lo && hole[hi - 1]) hole[--hi] = false;
    for (size_t i = 0; i < hole.size(); ++i) {
      if (hole[i]) continue;
      if (i == 0 || hole[i - 1]) {
        starts->push_back((int32_t)i);
        sizes->push_back(0);
      }
      sizes->back() += 1;
    }
  }
};

class Bed12 : public ::testing::Test {
 protected:
  Scoring sc;
  void SetUp() override { sc.set(5, -3, -4, 1); }
};

TEST_F(Bed12, BlocksAreTheQueryLettersFacingSubjectLetters) {
  const struct {
    const char* name;
    Rows rows;
  } cases[] = {
      {"no gap", {"ACGTTGCAAGCTTACG", "ACGTTGCAAGCTTACG"}},
      {"query letters facing a gap split", {"ACGTTGCAAGTCCCATGCTTACG", "ACGTTGCAAG---CATGCTTACG"}},
      {"subject letters facing a gap do not", {"ACGTTGCAAG---CATGCTTACG", "ACGTTGCAAGTCCCATGCTTACG"}},
      {"both kinds, three holes", {"ACGTTGC--AAGTCCCATGCTTAACGGATCCGTA", "ACGTTGCTTAAG---CATGC--AACGG-TCCGTA"}},
      {"query letters alone at the start", {"TTACGTTGCAAGC", "--ACGTTGCAAGC"}},
      {"query letters alone at the end", {"ACGTTGCAAGCGG", "ACGTTGCAAGC--"}},
      {"subject letters alone at both ends", {"--ACGTTGCAAGC--", "GGACGTTGCAAGCTT"}},
  };
  for (const auto& c : cases) {
    const auto a = c.rows.qcodes(), b = c.rows.scodes();
    Anchors an = c.rows.anchors();
    MA m = make_ma(an, 0, 0, (int32_t)a.size(), (int32_t)b.size());
    AlignmentColumns cols;
    alignment_box_columns(a.data(), b.data(), &m, &cols);
    Bed12Blocks got;
    bed12_blocks(cols, &m, (int32_t)a.size(), &got);
    std::vector<int32_t> sizes, starts;
    c.rows.expected(&sizes, &starts);
    EXPECT_EQ(got.sizes, sizes) << c.name;
    EXPECT_EQ(got.starts, starts) << c.name;
  }
}

// On the reverse strand the columns count on the reverse complement: the
// blocks come out mirrored, ascending on the forward strand. Query chunk of
// 40, alignment at 5-29 of its reverse complement with its letters 12-14
// facing a gap: forward 11-35 with the hole at 25-28.
TEST_F(Bed12, ReverseStrandBlocksAreMirrored) {
  const Rows rows{"ACGTTGCAAGTCCATGCTTACGTA", "ACGTTGC---TCCATGCTTACGTA"};
  std::vector<uint8_t> q(40, 0), s = rows.scodes();
  const auto letters = rows.qcodes();
  std::copy(letters.begin(), letters.end(), q.begin() + 5);
  Anchors an = rows.anchors();
  for (tuple& t : an.t) t.diag -= 5;  // the query letters start at 5
  MA m = make_ma(an, 5, 0, 5 + (int32_t)letters.size(), (int32_t)s.size(), 1);
  AlignmentColumns cols;
  alignment_box_columns(q.data(), s.data(), &m, &cols);
  Bed12Blocks got;
  bed12_blocks(cols, &m, 40, &got);
  EXPECT_EQ(got.sizes, (std::vector<int32_t>{14, 7}));
  EXPECT_EQ(got.starts, (std::vector<int32_t>{0, 17}));
}

}  // namespace
