// The compact store of diagonal slots: what the whole-program cases cannot
// pin down, the exact bound of a sweep, and that no block is lost when a
// sweep re-places the survivors or the table grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "hits/diagstore.h"

namespace {

uint32_t code_of(int32_t end, bool holds) { return (((uint32_t)end + 1u) << 1) | (holds ? 1u : 0u); }

void write(DiagCompact* st, uint64_t s, int32_t end, bool holds, uint32_t id) {
  st->Maintain(INT64_MIN, false);
  const DiagRef r = st->Ref(s);
  *r.code = code_of(end, holds);
  if (holds) *r.id = id;
  st->Ended(r, end);
}

// A block goes only when its highest end is below the bound; with -c 1's
// rule, a stale block that names a tuple stays.
TEST(DiagCompact, SweepDropsBlocksEndingBelowTheBoundOnly) {
  DiagCompact st;
  st.Init(1u << 20);
  write(&st, 5 * kDiagBlock, 99, false, 0);        // ends at the bound - 1
  write(&st, 6 * kDiagBlock + 3, 100, false, 0);   // at the bound
  write(&st, 7 * kDiagBlock + 1, 50, true, 42);    // stale, names a tuple
  write(&st, 8 * kDiagBlock, 10, false, 0);        // stale, then a later end
  write(&st, 8 * kDiagBlock + 2, 120, false, 0);
  st.Sweep(100, true);
  EXPECT_EQ(st.Code(5 * kDiagBlock), 0u);
  EXPECT_EQ(st.Code(6 * kDiagBlock + 3), code_of(100, false));
  EXPECT_EQ(st.Code(7 * kDiagBlock + 1), code_of(50, true));
  EXPECT_EQ(st.Id(7 * kDiagBlock + 1), 42u);
  EXPECT_EQ(st.Code(8 * kDiagBlock), code_of(10, false));
  st.Sweep(100, false);
  EXPECT_EQ(st.Code(7 * kDiagBlock + 1), 0u);
  EXPECT_EQ(st.Code(6 * kDiagBlock + 3), code_of(100, false));
  EXPECT_EQ(st.Find(5 * kDiagBlock).code, nullptr);
  EXPECT_EQ(st.count, 2u);
  st.Release();
}

// Against a plain map, through many sweeps and growths at a moving bound:
// every live slot reads back, with its id; every dropped one reads 0, and
// so does a slot never written; the window test agrees with the slots.
TEST(DiagCompact, KeepsEveryLiveSlotThroughSweepsAndGrowth) {
  DiagCompact st;
  const uint64_t slots = 1u << 16;
  st.Init(slots);
  std::map<uint64_t, std::pair<uint32_t, uint32_t>> ref;
  std::mt19937 rng(7);
  const int32_t margin = 40;
  uint64_t sweeps = 0;
  for (int32_t p = 0; p < 20000; ++p) {
    const int64_t bound = (int64_t)p - 1 - margin;
    // A burst late on makes the table grow.
    const int32_t hits = p == 15000 ? 3000 : 6;
    for (int32_t k = 0; k < hits; ++k) {
      const uint64_t s = rng() % (slots - kDiagBlock);  // the last block stays unwritten
      const bool holds = rng() % 4 == 0;
      const uint32_t id = holds ? (uint32_t)(rng() % 1000 + 1) : 0;
      st.Maintain(bound, false);
      if (st.sweeps != sweeps) {
        sweeps = st.sweeps;
        for (auto it = ref.begin(); it != ref.end();) {
          // Dropped or not, a stale slot must read as if empty.
          if (DiagCodeEnd(it->second.first) < bound) {
            const uint32_t c = st.Code(it->first);
            EXPECT_TRUE(c == 0 || c == it->second.first);
            it = ref.erase(it);
          } else {
            ++it;
          }
        }
        for (const auto& [slot, v] : ref) {
          ASSERT_EQ(st.Code(slot), v.first) << "slot " << slot << " at " << p;
          if (v.first & 1u) {
            ASSERT_EQ(st.Id(slot), v.second);
          }
        }
      }
      const DiagRef r = st.Ref(s);
      *r.code = code_of(p + 12, holds);
      if (holds) *r.id = id;
      st.Ended(r, p + 12);
      ref[s] = {*r.code, id};
    }
  }
  EXPECT_GT(st.sweeps, 100u);
  EXPECT_GT(st.most, 1024u);
  for (const auto& [slot, v] : ref) EXPECT_EQ(st.Code(slot), v.first);
  EXPECT_EQ(st.Code(slots - 1), 0u);
  // The window test over every live slot's neighbourhood.
  int32_t lift[9] = {0, 0, 0, 0, 0, 1, 2, 3, 4};
  for (const auto& [slot, v] : ref) {
    if (slot < 4 || slot + 4 >= slots) continue;
    bool want = false;
    for (int32_t j = 0; j < 9; ++j) {
      const auto it = ref.find(slot - 4 + j);
      const int32_t u = it == ref.end() ? -1 : DiagCodeEnd(it->second.first);
      want |= u >= 0 && u - lift[j] >= 19990;
    }
    ASSERT_EQ(st.AnyRecent(slot - 4, 9, lift, 19990), want) << slot;
  }
  st.Release();
}

}  // namespace
