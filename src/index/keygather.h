// Seed keys gathered from a rolling window of 2-bit letter values (the last
// letter in the lowest bits): the care bits of the window form a few runs,
// each copied into place with a shift and a mask. Cheaper than re-reading
// the span letter by letter for every start; the index builds and the
// scanners read the same keys either way.
#pragma once
#include <cstdint>

#include "core/params.h"
#include "index/seeds.h"

struct KeyGather {
  int32_t span = 0;
  bool windowed = false;  // span 1 to 32: the window holds a whole span
  uint64_t care = 0;      // the care bits of the window
  int32_t runs = 0;
  uint8_t from[64], to[64];
  uint64_t mask[64];
};

// The gather of seed s.
KeyGather key_gather(int s);

// The key of the span whose last letter is the window's lowest.
inline uint32_t gather_key(const KeyGather& g, uint64_t w) {
  uint64_t key = 0;
  for (int32_t r = 0; r < g.runs; ++r) key |= ((w >> g.from[r]) & g.mask[r]) << g.to[r];
  return (uint32_t)key;
}

// The keys of every seed of the table at the starts x, x + 1, ... of a
// stretch of L letters, in turn. While the widest span fits, they come
// from one rolling window of the letters (bit i of `bad`: the letter i
// before the window's last is not indexable, or masked); past it, and for
// seeds the window cannot hold, they are read letter by letter.
class SeedKeyWindow {
 public:
  static constexpr uint64_t kNoKey = UINT64_MAX;
  SeedKeyWindow(const uint8_t* letters, int64_t L, int64_t x, SeedMask mask = {})
      : letters_(letters), L_(L), x_(x), read_(x), seeds_(gp_seed_count), mask_(mask) {
    for (int32_t s = 0; s < seeds_; ++s) {
      gather_[s] = key_gather(s);
      if (gather_[s].windowed && gather_[s].span > widest_) widest_ = gather_[s].span;
    }
  }
  // Stores the key of seed s at the next start in out(s), kNoKey where the
  // span leaves the stretch or holds a letter that is not indexable.
  template <class Out>
  void next(const Out& out);

 private:
  const uint8_t* letters_;
  int64_t L_;
  int64_t x_;     // the next start
  int64_t read_;  // letters read into the window
  int32_t seeds_;
  SeedMask mask_;
  int32_t widest_ = 0;  // widest span of the seeds the window holds
  uint64_t window_ = 0, bad_ = 0;
  KeyGather gather_[KELP_MAX_SEEDS];
};

template <class Out>
void SeedKeyWindow::next(const Out& out) {
  // Locals, so that the stores of `out` need not be read as reaching them.
  const int64_t x = x_++;
  const int32_t widest = widest_;
  const bool fits = widest > 0 && x + widest <= L_;
  uint64_t window = window_, bad = bad_;
  int64_t read = read_;
  for (; fits && read < x + widest; ++read) {
    const uint8_t c = letters_[read];
    bad = (bad << 1) | (uint64_t)(not_indexable[c] != 0) | (uint64_t)mask_(read);
    window = (window << 2) | (uint64_t)(nucleotide_value[c] & 3);
  }
  read_ = read;
  window_ = window;
  bad_ = bad;
  for (int32_t s = 0; s < seeds_; ++s) {
    const KeyGather& g = gather_[s];
    const int32_t span = g.span;
    // A seed without positions reads the same empty key everywhere and
    // would pair every position with every other: it marks no hit.
    if (span <= 0 || x + span > L_) {
      out(s, kNoKey);
      continue;
    }
    uint32_t key;
    if (fits && g.windowed) {
      const int32_t lift = widest - span;
      if ((bad >> lift) & (((uint64_t)1 << span) - 1)) {
        out(s, kNoKey);
        continue;
      }
      key = gather_key(g, window >> (2 * lift));
    } else if (!seed_key(s, letters_ + x, &key) || mask_.any(x, span)) {
      out(s, kNoKey);
      continue;
    }
    out(s, (uint64_t)key);
  }
}
