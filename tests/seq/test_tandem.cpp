// Tandem-repeat mask: planted repeats masked from their second copy on,
// flanks and random letters left alone, whatever the letters around them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/records.h"
#include "seq/fasta.h"
#include "seq/tandem.h"

namespace {

// The default scores (match 5, transition -3, transversion -4) over even
// base frequencies, with their ungapped lambda.
TandemModel default_model() {
  static int32_t cells[4][4];
  static const int32_t* rows[4];
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) cells[a][b] = a == b ? 5 : a % 2 == b % 2 ? -3 : -4;
    rows[a] = cells[a];
  }
  auto moment = [](double l) {
    double s = 0;
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) s += std::exp(l * cells[a][b]) / 16;
    return s;
  };
  double lo = 0.01, hi = 2.0;
  for (int i = 0; i < 60; ++i) (moment((lo + hi) / 2) > 1 ? hi : lo) = (lo + hi) / 2;
  const double freq[4] = {0.25, 0.25, 0.25, 0.25};
  return MakeTandemModel(rows, lo, freq);
}

std::string random_letters(std::mt19937& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "ACGT"[rng() % 4];
  return s;
}

std::string repeat(std::mt19937& rng, size_t period, size_t length) {
  const std::string unit = random_letters(rng, period);
  std::string s;
  while (s.size() < length) s += unit[s.size() % period];
  return s;
}

std::vector<uint8_t> codes(const std::string& letters) {
  std::vector<uint8_t> v;
  for (char c : letters) v.push_back((uint8_t)letter_code((unsigned char)c));
  return v;
}

std::vector<uint8_t> mask_of(const std::string& letters,
                             TandemKernel kernel = TandemKernel::best) {
  const std::vector<uint8_t> c = codes(letters);
  std::vector<uint8_t> m(c.size(), 7);
  const int64_t n = TandemMask(default_model(), c.data(), (int64_t)c.size(), m.data(), kernel);
  int64_t ones = 0;
  for (uint8_t x : m) {
    EXPECT_LE(x, 1);
    ones += x;
  }
  EXPECT_EQ(n, ones);
  return m;
}

int64_t masked(const std::vector<uint8_t>& m, size_t from, size_t to) {
  int64_t n = 0;
  for (size_t i = from; i < to; ++i) n += m[i];
  return n;
}

TEST(TandemMask, PlantedRepeatsFromTheirSecondCopyOn) {
  for (size_t period : {1, 3, 12, 60}) {
    SCOPED_TRACE("period " + std::to_string(period));
    std::mt19937 rng(7 + (unsigned)period);
    const size_t length = std::max<size_t>(1000, 5 * period);
    const std::string left = random_letters(rng, 2000), right = random_letters(rng, 2000);
    const std::vector<uint8_t> m = mask_of(left + repeat(rng, period, length) + right);
    const size_t begin = left.size(), end = begin + length;
    // The first copy predicts nothing yet; every later letter is masked,
    // bar a letter or two where the repeat fades in and out.
    EXPECT_GE(masked(m, begin + period + 2, end - 2), (int64_t)(length - period - 4) * 95 / 100);
    EXPECT_LE(masked(m, 0, begin - 20) + masked(m, end + 20, m.size()), 40);
  }
}

TEST(TandemMask, DegenerateCodonRepeat) {
  // Each letter copies the one 3 back with probability 0.6, else is drawn
  // at random: a repeat as weak as those of codon-rich genes.
  std::mt19937 rng(4);
  std::string r = random_letters(rng, 3);
  while (r.size() < 1500) r += rng() % 10 < 6 ? r[r.size() - 3] : "ACGT"[rng() % 4];
  const std::vector<uint8_t> m = mask_of(random_letters(rng, 2000) + r + random_letters(rng, 2000));
  EXPECT_GE(masked(m, 2100, 3400), 1300 * 9 / 10);
}

TEST(TandemMask, PeriodBeyondTheLongestLeavesTheRestAlone) {
  // A long repeat of period 102, which no state follows and along which the
  // backward values of the states past the longest period would outgrow a
  // float, after a repeat of period 12 that must stay masked.
  std::mt19937 rng(8);
  const std::string s = random_letters(rng, 2000) + repeat(rng, 12, 300) +
                        random_letters(rng, 2000) + repeat(rng, 102, 3000) +
                        random_letters(rng, 2000);
  const std::vector<uint8_t> m = mask_of(s);
  EXPECT_GE(masked(m, 2014, 2298), 280);
}

TEST(TandemMask, RandomLettersAlmostUntouched) {
  std::mt19937 rng(11);
  const std::vector<uint8_t> m = mask_of(random_letters(rng, 100000));
  EXPECT_LT(masked(m, 0, m.size()), 500);  // 0.5 %
}

TEST(TandemMask, EdgesNRunsAndOtherLetters) {
  std::mt19937 rng(5);
  // Repeats against both ends of the letters and before an N run, which
  // the repeat fades into and leaves unmasked further on; short and empty
  // inputs.
  const std::string head = repeat(rng, 7, 140), tail = repeat(rng, 5, 100);
  const std::string mid = random_letters(rng, 1500);
  const std::string s = head + std::string(500, 'N') + mid + "RYKMSWBDHV" + tail;
  const std::vector<uint8_t> m = mask_of(s);
  EXPECT_GE(masked(m, 9, head.size()), (int64_t)head.size() - 12);
  EXPECT_EQ(masked(m, head.size() + 30, head.size() + 490), 0);
  EXPECT_GE(masked(m, s.size() - tail.size() + 7, s.size()), (int64_t)tail.size() - 10);
  EXPECT_EQ(masked(mask_of("ACGTA"), 0, 5), 0);
  EXPECT_EQ(masked(mask_of("NNNNNNNNNN"), 0, 10), 0);
  EXPECT_EQ(TandemMask(default_model(), nullptr, 0, nullptr), 0);
}

TEST(TandemMask, RepeatAcrossTheRecomputedBlocksAndBothKernels) {
  // Long enough for several checkpoints of the backward pass, with repeats
  // across their seams; the plain and the vector kernel give the same bits.
  std::mt19937 rng(3);
  std::string s;
  while (s.size() < 40000) s += random_letters(rng, 1500 + rng() % 3000) + repeat(rng, 1 + rng() % 90, 400);
  const std::vector<uint8_t> best = mask_of(s), plain = mask_of(s, TandemKernel::plain);
  EXPECT_EQ(best, plain);
  const std::string seam = random_letters(rng, 8000) + repeat(rng, 9, 400) + random_letters(rng, 8000);
  const std::vector<uint8_t> m = mask_of(seam);
  EXPECT_EQ(masked(m, 8012, 8398), 386);
}

TEST(TandemMask, SameCopyOnOneThreadOrEight) {
  std::mt19937 rng(9);
  std::string all;
  std::vector<int32_t> sizes;
  std::vector<int64_t> starts;
  for (int c = 0; c < 12; ++c) {
    const std::string chunk = random_letters(rng, 300 + rng() % 4000) + repeat(rng, 4, 80) +
                              random_letters(rng, rng() % 500);
    starts.push_back((int64_t)all.size());
    sizes.push_back((int32_t)chunk.size());
    all += chunk;
  }
  std::vector<uint8_t> data = codes(all);
  SeqData seq{};
  seq.data = data.data();
  seq.size = (int64_t)data.size();
  seq.nbchunks = (int32_t)sizes.size();
  seq.chunksize = sizes.data();
  seq.chunkstart = starts.data();
  int64_t n1 = 0, n8 = 0;
  uint64_t* one = MaskBits(seq, default_model(), 1, &n1);
  uint64_t* eight = MaskBits(seq, default_model(), 8, &n8);
  EXPECT_EQ(n1, n8);
  EXPECT_GT(n1, 12 * 60);
  // Each chunk's bits are those of the chunk masked alone, and nothing
  // outside the chunks is masked.
  const size_t words = (data.size() + 63) / 64 + 1;
  std::vector<uint8_t> alone(data.size(), 0);
  for (size_t c = 0; c < sizes.size(); ++c)
    TandemMask(default_model(), data.data() + starts[c], sizes[c], alone.data() + starts[c]);
  int64_t set = 0;
  for (size_t w = 0; w < words; ++w) {
    ASSERT_EQ(one[w], eight[w]) << w;
    set += __builtin_popcountll(one[w]);
  }
  EXPECT_EQ(set, n1);
  for (size_t i = 0; i < data.size(); ++i)
    ASSERT_EQ((one[i >> 6] >> (i & 63)) & 1, alone[i]) << i;
  // The reverse strand's bits: letter i of a chunk is letter len - 1 - i
  // of its reverse.
  uint64_t* rev = ReverseMaskBits(one, seq);
  for (size_t c = 0; c < sizes.size(); ++c)
    for (int32_t i = 0; i < sizes[c]; ++i) {
      const int64_t f = starts[c] + i, r = starts[c] + sizes[c] - 1 - i;
      ASSERT_EQ((one[f >> 6] >> (f & 63)) & 1, (rev[r >> 6] >> (r & 63)) & 1) << c << " " << i;
    }
  std::free(one);
  std::free(eight);
  std::free(rev);
}

TEST(SeedMask, OnlyRegisteredLettersAreMasked) {
  static const uint8_t from[130] = {}, other[2] = {0, 1};
  static uint64_t bits[4] = {0x3, 0, 0x1, 0};  // letters 0, 1 and 128
  AddSeedMask(from, 130, bits);
  const SeedMask m = SeedMaskOf(from), at3 = SeedMaskOf(from + 3), none = SeedMaskOf(other);
  EXPECT_TRUE(m(0));
  EXPECT_TRUE(m(1));
  EXPECT_FALSE(m(2));
  EXPECT_TRUE(m(128));
  EXPECT_FALSE(m(129));
  EXPECT_FALSE(at3(0));
  EXPECT_TRUE(at3(125));
  EXPECT_FALSE(at3.any(0, 125));  // letters 3 .. 127
  EXPECT_TRUE(at3.any(0, 126));
  EXPECT_TRUE(m.any(1, 1));
  EXPECT_FALSE(m.any(2, 126));
  EXPECT_FALSE(none(0));
  EXPECT_FALSE(none.any(0, 2));
}

}  // namespace
