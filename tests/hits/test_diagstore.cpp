// The compact store of diagonal slots against a plain map of what the
// direct table would hold: what the whole-program cases cannot pin down,
// that a live slot is never lost when its entry is taken, when it spills,
// when the spill table is swept or the table grows, and that a dead slot
// reads as absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "hits/diagstore.h"

namespace {

uint32_t code_of(int32_t end, bool holds) { return (((uint32_t)end + 1u) << 1) | (holds ? 1u : 0u); }

void write(DiagCompact* st, int64_t bound, bool keep_held, uint64_t s, int32_t end, bool holds,
           uint32_t id) {
  st->Maintain(bound, keep_held);
  const DiagRef r = st->Ref(s);
  *r.code = code_of(end, holds);
  if (holds) *r.id = id;
}

// Slots of one entry (s mod T alike): the first takes the entry, the
// others spill; once the bound passes their ends, the entry and the spill
// records are free again, and a held slot outlives its end with -c 1's
// rule only.
TEST(DiagCompact, SlotsSharingAnEntrySpillAndComeBack) {
  for (const bool keep_held : {false, true}) {
    DiagCompact st;
    st.Init(1u << 20, 64);
    const uint64_t a = 5, b = 5 + 64, c = 5 + 128;
    write(&st, 0, keep_held, a, 100, false, 0);
    write(&st, 0, keep_held, b, 110, true, 7);
    write(&st, 0, keep_held, c, 90, false, 0);
    EXPECT_EQ(st.spills, 2u);
    EXPECT_EQ(st.Code(a), code_of(100, false));
    EXPECT_EQ(st.Code(b), code_of(110, true));
    EXPECT_EQ(st.Id(b), 7u);
    EXPECT_EQ(st.Code(c), code_of(90, false));
    EXPECT_EQ(st.Code(5 + 192), 0u);
    EXPECT_EQ(st.Find(5 + 192).code, nullptr);
    // Every end but b's is dead at 105: a fourth slot takes the entry.
    write(&st, 105, keep_held, 5 + 192, 120, false, 0);
    EXPECT_EQ(st.spills, 2u);
    EXPECT_EQ(st.Code(5 + 192), code_of(120, false));
    EXPECT_EQ(st.Code(b), code_of(110, true));
    // b's end is dead at 115; a fifth slot spills, and a sweep of the
    // spill table keeps b only under the rule.
    write(&st, 115, keep_held, 5 + 256, 130, false, 0);
    EXPECT_EQ(st.Dead(code_of(110, true)), !keep_held);
    st.SweepSpill();
    EXPECT_EQ(st.Code(b), keep_held ? code_of(110, true) : 0u);
    EXPECT_EQ(st.Code(5 + 256), code_of(130, false));
    EXPECT_EQ(st.Code(5 + 192), code_of(120, false));
    st.Release();
  }
}

// Against a map, through many spills, spill sweeps and growths at a moving
// bound: every live slot reads back, with its id; every dead one reads as
// absent or as its own stale code; a slot never written reads 0; the
// window test agrees with the map.  Bursts of hits on one stretch of
// positions make the table grow.
TEST(DiagCompact, KeepsEveryLiveSlotThroughSpillsSweepsAndGrowth) {
  for (const bool keep_held : {false, true}) {
    DiagCompact st;
    const uint64_t slots = 1u << 18;
    st.Init(slots, 64);
    std::map<uint64_t, std::pair<uint32_t, uint32_t>> ref;
    std::mt19937 rng(keep_held ? 11 : 7);
    const int32_t margin = 40;
    for (int32_t p = 0; p < 20000; ++p) {
      const int64_t bound = (int64_t)p - 1 - margin;
      const int32_t hits = p % 5000 == 4000 ? 3000 : 8;
      for (int32_t k = 0; k < hits; ++k) {
        const uint64_t s = rng() % (slots - 64);  // the last slots stay unwritten
        const bool holds = rng() % 8 == 0;
        const uint32_t id = holds ? (uint32_t)(rng() % 1000 + 1) : 0;
        st.Maintain(bound, keep_held);
        const DiagRef r = st.Ref(s);
        // A slot placed afresh reads 0; one found reads what it held, or
        // (dead) anything that reads as dead.
        const auto it = ref.find(s);
        if (it != ref.end() && !st.Dead(it->second.first)) {
          ASSERT_EQ(*r.code, it->second.first) << "slot " << s << " at " << p;
        }
        *r.code = code_of(p + 12, holds);
        if (holds) *r.id = id;
        ref[s] = {*r.code, id};
      }
      if (p % 997 == 0) {
        for (const auto& [slot, v] : ref) {
          const uint32_t c = st.Code(slot);
          if (st.Dead(v.first)) {
            ASSERT_TRUE(c == v.first || st.Dead(c)) << slot;
            continue;
          }
          ASSERT_EQ(c, v.first) << "slot " << slot << " at " << p;
          if (v.first & 1u) {
            ASSERT_EQ(st.Id(slot), v.second);
          }
        }
      }
    }
    EXPECT_GT(st.spills, 1000u);
    EXPECT_GT(st.sweeps, 10u);
    EXPECT_GT(st.most, 1024u);
    EXPECT_LE(st.most, slots / 2);
    EXPECT_EQ(st.Code(slots - 1), 0u);
    // The window test over every slot's neighbourhood, against the map.
    // Padded to a multiple of 4, as the scanner pads its own.
    int32_t lift[12] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0};
    const int32_t r2 = 19990;
    for (uint64_t s0 = 0; s0 + 9 < slots; s0 += 3) {
      bool want = false;
      for (int32_t j = 0; j < 9; ++j) {
        const auto it = ref.find(s0 + j);
        if (it == ref.end() || st.Dead(it->second.first)) continue;
        const int32_t u = DiagCodeEnd(it->second.first);
        want |= u >= 0 && u - lift[j] >= r2;
      }
      ASSERT_EQ(st.AnyRecent(s0, 9, lift, r2), want) << s0;
    }
    // Clearing every written slot's entry and the spill table empties it.
    for (const auto& [slot, v] : ref) st.ClearSlot(slot);
    st.ClearSpill();
    for (const auto& [slot, v] : ref) ASSERT_EQ(st.Code(slot), 0u);
    st.Release();
  }
}

}  // namespace
