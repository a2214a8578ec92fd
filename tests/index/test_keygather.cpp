// The keys of the rolling window against the seed's letters read one by one.
#include <algorithm>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "index/keygather.h"

namespace {

class KeyWindowTest : public SeedTableTest {
 protected:
  int8_t saved_[32];
  void SetUp() override {
    SeedTableTest::SetUp();
    std::copy(not_indexable, not_indexable + 32, saved_);
  }
  void TearDown() override {
    std::copy(saved_, saved_ + 32, not_indexable);
    SeedTableTest::TearDown();
  }
};

// Every start from a given one to past the end: the window's key of each
// seed is seed_key's, or none where the span leaves the stretch or holds a
// letter that is not indexable. The table mixes spans of 1 to 40 (those
// past 32 read letter by letter), '@' positions and long jokers; the
// letters hold N, ambiguity codes and lower case, indexable or not (-l);
// starts fall near both ends, where the widest span no longer fits.
TEST_F(KeyWindowTest, KeysOfEveryStartAreTheSeedsOwn) {
  ASSERT_EQ(ParsePatternOption("-p", "#,##@#,###-#@-##@##,####@-#--#-@####,"
                                     "##@##-#-#-#-##@##-------------##,"
                                     "#----------------------------------#@#"),
            "");
  PrepareSeeds();
  std::string text = random_dna(600, 3);
  text[40] = 'N';
  text[41] = 'N';
  text[77] = 'R';
  text[78] = 'y';
  for (int k = 200; k < 260; ++k) text[k] = (char)std::tolower(text[k]);
  text[599] = 'N';
  const std::vector<uint8_t> x = codes(text);
  const int64_t L = (int64_t)x.size();
  for (bool soft : {false, true}) {
    if (soft)
      for (int c = 0; c < 32; ++c)
        if (c != letter_code('A') && c != letter_code('C') && c != letter_code('G') &&
            c != letter_code('T'))
          not_indexable[c] = 1;
    for (int64_t begin : {0L, 1L, 39L, 555L, 570L, 590L, 599L, 600L}) {
      SeedKeyWindow window(x.data(), L, begin);
      for (int64_t p = begin; p < L + 3; ++p) {
        uint64_t got[KELP_MAX_SEEDS];
        std::fill(got, got + KELP_MAX_SEEDS, 0);
        window.next([&](int32_t s, uint64_t key) { got[s] = key; });
        for (int32_t s = 0; s < gp_seed_count; ++s) {
          uint64_t want = SeedKeyWindow::kNoKey;
          uint32_t key;
          if (p + gp_seed_span[s] <= L && seed_key(s, x.data() + p, &key)) want = key;
          ASSERT_EQ(got[s], want) << gp_motif[s] << " start " << p << " from " << begin
                                  << (soft ? " -l" : "");
        }
      }
    }
  }
}

// A mask bit reads as N: the window over the letters and their mask gives
// the keys of a copy whose masked letters are N, at every start. Masked
// runs sit at both ends, one letter apart and across a 64-bit word of the
// mask; the mask starts mid-word, as a chunk's does.
TEST_F(KeyWindowTest, MaskedLettersReadAsN) {
  ASSERT_EQ(ParsePatternOption("-p", "#,##@#,###-#@-##@##,####@-#--#-@####,"
                                     "#----------------------------------#@#"),
            "");
  PrepareSeeds();
  const std::vector<uint8_t> x = codes(random_dna(400, 5));
  const int64_t L = (int64_t)x.size(), at = 37;
  std::vector<uint64_t> bits((size_t)(at + L + 63) / 64 + 1, 0);
  std::vector<uint8_t> copy = x;
  for (int64_t i : {0L, 1L, 90L, 92L, 126L, 127L, 128L, 129L, 250L, 398L, 399L}) {
    bits[(size_t)(at + i) >> 6] |= (uint64_t)1 << ((at + i) & 63);
    copy[(size_t)i] = letter_code('N');
  }
  const SeedMask mask{bits.data(), at};
  for (int64_t begin : {0L, 2L, 91L, 300L}) {
    SeedKeyWindow masked(x.data(), L, begin, mask), plain(copy.data(), L, begin);
    for (int64_t p = begin; p < L + 2; ++p) {
      uint64_t got[KELP_MAX_SEEDS], want[KELP_MAX_SEEDS];
      masked.next([&](int32_t s, uint64_t key) { got[s] = key; });
      plain.next([&](int32_t s, uint64_t key) { want[s] = key; });
      for (int32_t s = 0; s < gp_seed_count; ++s)
        ASSERT_EQ(got[s], want[s]) << gp_motif[s] << " start " << p << " from " << begin;
    }
  }
}

}  // namespace
