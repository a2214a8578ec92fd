// The scanner's one-compare window test against the store's own test of
// recorded ends, on windows of every width the default rates and larger
// deltas give, with codes on and around each slot's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "hits/diagstore.h"
#include "hits/window.h"

namespace {

// Codes as the scanner writes them: 0 (no hit) or 2 (end + 1) plus the
// pointer bit.
uint32_t code_of(int64_t end, bool holds) { return (uint32_t)(((end + 1) << 1) | (holds ? 1 : 0)); }

TEST(WindowAbove, AgreesWithTheRecordedEndTest) {
  struct Case {
    int32_t delta;
    int32_t r2;  // e - rho
  };
  const Case cases[] = {{2, 0}, {3, 1}, {6, 0}, {6, 135}, {6, 1 << 20}, {10, 7},
                        {6, INT32_MAX - 2 * 6 - 2}, {1, 40}};
  std::mt19937 rng(29);
  for (const Case& c : cases) {
    const int32_t n = 2 * c.delta + 1;
    std::vector<int32_t> lift(n);
    std::vector<uint32_t> lift2(n);
    for (int32_t j = 0; j < n; ++j) {
      lift[j] = std::max(0, j - c.delta);
      lift2[j] = 2u * (uint32_t)lift[j];
    }
    const uint32_t base = 2u * (uint32_t)c.r2 + 1u;
    int trues = 0, falses = 0;
    for (int round = 0; round < 4000; ++round) {
      std::vector<uint32_t> code(n);
      for (int32_t j = 0; j < n; ++j) {
        // Mostly ends just below the slot's bound, some on it or above,
        // some empty slots and some ends far off either way.
        const int64_t bound = (int64_t)c.r2 + lift[j];
        const int pick = (int)(rng() % 32);
        int64_t end;
        if (pick == 0)
          end = -1;
        else if (pick == 1)
          end = bound;
        else if (pick == 2)
          end = std::min<int64_t>(bound + (int64_t)(rng() % 3), INT32_MAX - 1);
        else if (pick == 3)
          end = (int64_t)(rng() % (uint32_t)INT32_MAX);
        else
          end = std::max<int64_t>(-1, bound - 1 - (int64_t)(rng() % 4));
        code[j] = end < 0 ? (uint32_t)(rng() % 2 ? 1 : 0) : code_of(end, rng() % 2);
      }
      DiagDirect tab;
      tab.pos = code.data();
      const bool want = tab.AnyRecent(0, n, lift.data(), c.r2);
      if (n < 4) continue;  // the scanner keeps such windows on the store's test
      EXPECT_EQ(WindowAbove(code.data(), n, lift2.data(), base), want)
          << "delta " << c.delta << " r2 " << c.r2 << " round " << round;
      (want ? trues : falses) += 1;
      tab.pos = nullptr;
    }
    // Both answers were met, so neither was right by chance alone.
    if (n >= 4) {
      EXPECT_GT(trues, 100) << "delta " << c.delta;
      EXPECT_GT(falses, 100) << "delta " << c.delta;
    }
  }
}

}  // namespace
