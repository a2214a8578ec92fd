// Reverse complement, progress-dot budget and k-mer entropy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "core/params.h"
#include "seq/fasta.h"
#include "seq/prepare.h"

namespace {

// Checks the reverse complement, the split of progress dots over chunks and the entropy of k-mers
// against values worked out by hand. codes() and letters() translate between text and letter
// codes, so the cases can be written as text. The dot tests change the global gp_reverse, which
// their fixture saves and puts back. Arrays handed out by the tested functions are freed by the
// tests.
std::vector<uint8_t> codes(const std::string& letters) {
  std::vector<uint8_t> v;
  for (char c : letters) v.push_back((uint8_t)letter_code((unsigned char)c));
  return v;
}

std::string letters(const uint8_t* c, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += nucleotide_letters[c[i]];
  return s;
}

TEST(ReverseComplement, EachChunkInItsOwnPlace) {
  struct Case {
    std::vector<std::string> chunks;
    std::string expected;
  };
  // In the last row each chunk turns around within its own range: AAC, G, TTGA become GTT, C,
  // TCAA. Reversing the data as a whole would give TCAACGTT.
  const Case cases[] = {
      {{"ACGTN"}, "NACGT"},
      {{"acgtu"}, "aacgt"},
      {{"RYKM"}, "KMRY"},
      {{"SWVHDB"}, "VHDBWS"},
      {{"ryswkmbdhvn"}, "nbdhvkmwsry"},
      {{"AAC", "G", "TTGA"}, "GTTCTCAA"},
  };
  for (const Case& c : cases) {
    std::string all;
    std::vector<int32_t> sizes;
    std::vector<int64_t> starts;
    for (const std::string& k : c.chunks) {
      // The start is taken before the chunk is appended: sizes 3, 1, 4 give starts 0, 3, 4.
      starts.push_back((int64_t)all.size());
      sizes.push_back((int32_t)k.size());
      all += k;
    }
    const std::vector<uint8_t> data = codes(all);
    uint8_t* rev = nullptr;
    CreateDataReverseComplement(data.data(), (int64_t)data.size(), (int32_t)sizes.size(),
                                sizes.data(), starts.data(), &rev);
    EXPECT_EQ(letters(rev, data.size()), c.expected) << all;
    std::free(rev);
  }
}

TEST(ReverseComplement, ComplementIsAnInvolutionExceptForU) {
  for (int c = 0; c < 32; ++c) {
    const int back = complement_code[complement_code[c]];
    // Upper-case U is code 7; its complement A leads back to T, code 3, hence c - 4. Lower case
    // does the same 16 higher.
    EXPECT_EQ(back, (c & 15) == 7 ? c - 4 : c) << nucleotide_letters[c];  // U -> A -> T
    EXPECT_EQ(complement_code[c] / 16, c / 16) << "case kept for " << nucleotide_letters[c];
  }
}

class Dots : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = gp_reverse; }
  void TearDown() override { gp_reverse = saved_; }
  static std::vector<int32_t> dots(std::vector<int32_t> sizes) {
    int32_t* d = ComputeDotsTable((int32_t)sizes.size(), sizes.data());
    std::vector<int32_t> v(d, d + sizes.size());
    std::free(d);
    return v;
  }
  int32_t saved_ = 2;
};

TEST_F(Dots, BudgetSplitsByCumulativeSize) {
  gp_reverse = 2;
  EXPECT_EQ(dots({1000}), (std::vector<int32_t>{40}));
  EXPECT_EQ(dots({1, 3}), (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(dots({1, 1000000}), (std::vector<int32_t>{1, 39}));  // ceilings, not rounding
  // Each share is the rise of the rounded-up running total: 40/3, 80/3 and 120/3 round up to 14,
  // 27 and 40, giving 14, 13, 13.
  EXPECT_EQ(dots({3, 3, 3}), (std::vector<int32_t>{14, 13, 13}));
  for (int32_t r : {0, 1}) {
    gp_reverse = r;
    EXPECT_EQ(dots({5}), (std::vector<int32_t>{80}));
    EXPECT_EQ(dots({1, 3}), (std::vector<int32_t>{20, 60}));
  }
}

TEST_F(Dots, LargeFilesStillAddUpToTheBudget) {
  gp_reverse = 1;
  // Sums beyond 32 bits once multiplied by the budget.
  const std::vector<int32_t> sizes = {2147483000, 7, 600, 1, 40};
  const std::vector<int32_t> d = dots(sizes);
  EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0), 80);
  // The sizes add up to 2147483648, one more than an int32_t holds. The first chunk's share is
  // just under 80 and rounds up to it, leaving 0 for the others.
  EXPECT_EQ(d[0], 80);
}

double entropy(const std::string& s, int k, int32_t start = 0, int32_t length = -1) {
  const std::vector<uint8_t> c = codes(s);
  return Entropy(c.data(), start, length < 0 ? (int32_t)c.size() - start : length, k);
}

TEST(Entropy, ShannonEntropyOfTheWords) {
  // ACGTACGT has six overlapping words: ACG and CGT twice, GTA and TAC once, hence two terms of
  // 2/6 and two of 1/6.
  const double acgt2 = -(2 * (2.0 / 6) * std::log(2.0 / 6) + 2 * (1.0 / 6) * std::log(1.0 / 6)) /
                       std::log(2.0);
  EXPECT_EQ(entropy("AAAAAA", 3), 0.0);
  EXPECT_EQ(entropy("NNNNNNNN", 3), 0.0);
  EXPECT_DOUBLE_EQ(entropy("ACGTACGT", 3), acgt2);
  EXPECT_NEAR(entropy("ACGTACGT", 3), 1.918, 1e-3);
  EXPECT_DOUBLE_EQ(entropy("acgtACGT", 3), acgt2);  // case does not matter
  EXPECT_DOUBLE_EQ(entropy("RYGUACGT", 3), acgt2);  // R as A, Y as C, U as T
  EXPECT_DOUBLE_EQ(entropy("ACGT", 1), 2.0);
  EXPECT_DOUBLE_EQ(entropy("ACG", 3), 0.0);  // one word
  EXPECT_EQ(entropy("AC", 3), 0.0);          // no word at all
  // Only the stretch counts: the letters around it are never read.
  EXPECT_DOUBLE_EQ(entropy("TTTTACGTACGTTTTT", 3, 4, 8), acgt2);
}

TEST(Entropy, AllSixtyFourWordsGiveSixBits) {
  // A de Bruijn sequence of order 3 holds each trinucleotide once.
  const std::string db = "AAACAAGAATACCACGACTAGCAGGAGTATCATGATTCCCGCCTCGGCGTCTGCTTGGGTGTTTAA";
  EXPECT_NEAR(entropy(db, 3), 6.0, 1e-12);
  // The 66 letters hold 61 words of length 6, all different because each begins with a different
  // trinucleotide, so the entropy is log2(61).
  EXPECT_NEAR(entropy(db, 6), std::log2(db.size() - 5.0), 1e-12);  // table beyond the stack one
}

}  // namespace
