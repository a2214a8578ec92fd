// The scanner's per-diagonal slots (last_tuple_pos_with_diag and
// last_tuple_ptr_with_diag): for each slot of a ring of 2^k diagonals a
// code (0: no hit) and a tuple id (0: none).  Two stores with one set of
// inline accessors, chosen per scan by a template parameter:
//  - DiagDirect: two arrays of 2^k entries, 8 bytes a query letter;
//  - DiagCompact: a table of T entries (T a power of two, well below the
//    ring) in which slot s has entry s mod T, tagged with the rest of s;
//    its size follows the hits of the last few hundred positions, not the
//    query's length (see below).
// Both address slots alike (diagonal AND mask), so they hold the same
// slot identities; an absent slot reads 0.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A slot's two fields, valid until the next Maintain or Clear.
struct DiagRef {
  uint32_t* code;
  uint32_t* id;
};

// The end a slot code records, or -1 (code 0 is ((-1 + 1) << 1)).
inline int32_t DiagCodeEnd(uint32_t code) { return (int32_t)((code >> 1) - 1u); }

// A prefetch the compiler keeps: inside the scanner's loops it drops
// __builtin_prefetch of addresses read from this store's members.
inline void DiagPrefetch(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

// Home of an entry's spill records in an open-addressed table of `cap`
// (a power of two).
inline uint32_t DiagSpillHome(uint32_t entry, uint32_t cap) {
  uint32_t h = entry * 0x9E3779B1u;
  return (h ^ (h >> 16)) & (cap - 1);
}

struct DiagDirect {
  uint32_t* pos = nullptr;
  uint32_t* ptr = nullptr;
  uint64_t slots = 0;
  uint64_t mask = 0;

  void Init(uint64_t n);
  void Release();
  void Clear();
  void ClearSlot(uint64_t s) { pos[s] = 0, ptr[s] = 0; }
  void ClearSpill() {}
  uint32_t Code(uint64_t s) const { return pos[s]; }
  uint32_t Id(uint64_t s) const { return ptr[s]; }
  DiagRef Ref(uint64_t s) { return {&pos[s], &ptr[s]}; }
  // Null code when the slot is absent (never, here).
  DiagRef Find(uint64_t s) { return Ref(s); }
  void Maintain(int64_t /*bound*/, bool /*keep_held*/) {}
  // True when a slot of s0 ... s0 + n - 1 (no wrap) has an end u >= 0
  // with u - lift[j] >= r2.
  bool AnyRecent(uint64_t s0, int32_t n, const int32_t* lift, int32_t r2) const {
    const uint32_t* const win = pos + s0;
    int32_t any = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t u = DiagCodeEnd(win[j]);
      any |= (u >= 0) & (u - lift[j] >= r2);
    }
    return any != 0;
  }
  void Prefetch(uint64_t lo, uint64_t /*s*/, uint64_t hi) const {
    __builtin_prefetch(&pos[lo]);
    __builtin_prefetch(&pos[hi]);
  }
};

// The compact store.  Every hit reads the window of its diagonal and
// writes one slot, and the slots that matter are those whose end is at
// least the bound Maintain gives (a dead slot reads to every test as an
// absent one).  Entry s mod T holds slot s when its tag is s / T: a window
// of consecutive slots is then a run of consecutive entries, as in the
// direct table, but T follows the live slots, so the table stays in cache
// where the direct one would miss it.  An entry whose slot is dead is free
// to take: nothing needs sweeping.  A slot whose entry holds a live slot
// of another tag goes to a small open-addressed spill table, and the
// entry's spill bit (tag bit 31) says when the spill table must be looked
// at.  An entry's records all lie in the probe run from the entry's home,
// so one walk of that run (in a table small enough to stay in cache) finds
// a slot's record and tells whether any record of the entry is still live;
// the bit is dropped when none is.  Each slot has one place: the entry
// when the tag matches, else its spill record, else none.  T doubles while
// too many new slots spill.
struct DiagCompact {
  struct Entry {
    uint32_t code;
    uint32_t tag;  // slot / T, and kSpilled
  };
  struct Spill {
    uint32_t slot;
    uint32_t code;
    uint32_t id;
    uint32_t used;
  };
  static constexpr uint32_t kSpilled = 1u << 31;
  // Zeroed entries past the last, which the window test may read.
  static constexpr uint64_t kPad = 4;

  Entry* entries = nullptr;
  uint32_t* ids = nullptr;  // per entry, meaningful where its code holds
  uint64_t size = 0;        // T
  uint64_t emask = 0;       // T - 1
  int32_t bits = 0;         // log2 T
  uint64_t most_size = 0;   // T may grow up to this (a power of two)
  Spill* spill = nullptr;
  uint32_t spill_cap = 0;   // a power of two
  uint32_t spill_count = 0; // records in use, live or dead
  int64_t bound = INT64_MIN;
  bool keep_held = false;
  // Slots placed since the last look at the spill rate, and of them spilled.
  uint64_t placed = 0;
  uint64_t spilled = 0;
  // For the test switch's report: slots ever spilled, spill sweeps, the
  // largest table.
  uint64_t spills = 0;
  uint64_t sweeps = 0;
  uint64_t most = 0;

  // `slots`: the ring's size; `first`, `first_spill`: T and spill records
  // to start with (0: the defaults).
  void Init(uint64_t slots, uint64_t first = 0, uint32_t first_spill = 0);
  void Release();
  void Clear();
  // Forgets the entry of s and everything it spilled; after every slot
  // written since the last Clear has been cleared so, ClearSpill empties
  // the spill table and the store is empty.
  void ClearSlot(uint64_t s) { entries[s & emask] = {0, 0}; }
  void ClearSpill();

  uint32_t Tag(uint64_t s) const { return (uint32_t)(s >> bits); }
  // Dead: no hit, or an end below the bound (with -c 1's rule, unless the
  // code names a tuple).
  bool Dead(uint32_t code) const {
    return code == 0 ||
           ((int64_t)DiagCodeEnd(code) < bound && !(keep_held && (code & 1u)));
  }
  // The spill record of a slot, or null.
  Spill* SpillFind(uint64_t s) const {
    for (uint32_t i = DiagSpillHome((uint32_t)(s & emask), spill_cap);;
         i = (i + 1) & (spill_cap - 1)) {
      Spill* const x = &spill[i];
      if (!x->used) return nullptr;
      if (x->slot == (uint32_t)s) return x;
    }
  }
  // The same, and whether a record of s's entry (s's own included) is live.
  Spill* SpillScan(uint64_t s, bool* live) const {
    const uint32_t b = (uint32_t)(s & emask);
    Spill* found = nullptr;
    bool any = false;
    for (uint32_t i = DiagSpillHome(b, spill_cap);; i = (i + 1) & (spill_cap - 1)) {
      Spill* const x = &spill[i];
      if (!x->used) break;
      if (x->slot == (uint32_t)s) found = x;
      if ((x->slot & emask) == b && !Dead(x->code)) any = true;
    }
    *live = any;
    return found;
  }
  uint32_t Code(uint64_t s) const {
    const Entry x = entries[s & emask];
    if ((x.tag & ~kSpilled) == Tag(s)) return x.code;
    if (x.tag & kSpilled)
      if (const Spill* r = SpillFind(s)) return r->code;
    return 0;
  }
  uint32_t Id(uint64_t s) const {
    const uint64_t b = s & emask;
    const Entry x = entries[b];
    if ((x.tag & ~kSpilled) == Tag(s)) return ids[b];
    if (x.tag & kSpilled)
      if (const Spill* r = SpillFind(s)) return r->id;
    return 0;
  }
  DiagRef Find(uint64_t s) {
    const uint64_t b = s & emask;
    Entry& x = entries[b];
    if ((x.tag & ~kSpilled) == Tag(s)) return {&x.code, &ids[b]};
    if (x.tag & kSpilled)
      if (Spill* r = SpillFind(s)) return {&r->code, &r->id};
    return {nullptr, nullptr};
  }
  // The slot, placed (code 0) when absent.  Maintain keeps a free spill
  // record for it.
  __attribute__((always_inline)) DiagRef Ref(uint64_t s) {
    const uint64_t b = s & emask;
    Entry& x = entries[b];
    const uint32_t tag = Tag(s);
    if ((x.tag & ~kSpilled) == tag) return {&x.code, &ids[b]};
    // Most hits: a new slot whose entry is free and spilled nothing.
    if (!(x.tag & kSpilled) && Dead(x.code)) {
      placed += 1;
      x = {0, tag};
      return {&x.code, &ids[b]};
    }
    return Place(s, b, tag);
  }
  DiagRef Place(uint64_t s, uint64_t b, uint32_t tag);
  // Before each hit, which places at most one slot: sets the bound, keeps
  // a free spill record, and doubles T when too many slots spilled.
  void Maintain(int64_t b, bool held) {
    bound = b;
    keep_held = held;
    if (spill_count >= spill_cap / 2) SweepSpill();
    if (placed >= size / 4) Review();
  }
  void SweepSpill();
  void Review();
  void Grow();
  // True when a slot of s0 ... s0 + n - 1 (no wrap) has an end u >= 0
  // with u - lift[j] >= r2.
  // Four entries a step, the lanes past n masked: `entries` has kPad
  // zeroed entries past the table and `lift` is read up to n rounded up to
  // a multiple of 4.  Written out, as the compiler's own vector loop left
  // its scalar remainder stalled on a narrow store read back wide.  Only
  // the lanes whose entry spilled and holds another slot go on to the
  // spill table, not the whole window.
  __attribute__((always_inline)) bool AnyRecent(uint64_t s0, int32_t n, const int32_t* lift,
                                                int32_t r2) {
    const uint64_t b0 = s0 & emask;
    if (b0 + (uint64_t)n - 1 > emask) return AnyRecentSlow(s0, n, lift, r2);
    const Entry* const win = entries + b0;
#if defined(__SSE2__)
    const __m128i tag = _mm_set1_epi32((int32_t)Tag(s0));
    const __m128i low = _mm_set1_epi32((int32_t)~kSpilled);
    const __m128i minus1 = _mm_set1_epi32(-1);
    const __m128i rr = _mm_set1_epi32(r2);
    const __m128i nn = _mm_set1_epi32(n);
    __m128i idx = _mm_setr_epi32(0, 1, 2, 3);
    __m128i any = _mm_setzero_si128();
    // Lanes whose slot may be in the spill table: a spilled entry of
    // another tag; at most 64 of them are told apart.
    uint64_t spilled_lanes = 0;
    for (int32_t j = 0; j < n; j += 4) {
      const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(win + j)));
      const __m128 c = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(win + j + 2)));
      const __m128i code = _mm_castps_si128(_mm_shuffle_ps(a, c, 0x88));
      const __m128i tags = _mm_castps_si128(_mm_shuffle_ps(a, c, 0xdd));
      const __m128i valid = _mm_cmpgt_epi32(nn, idx);
      const __m128i u = _mm_add_epi32(_mm_srli_epi32(code, 1), minus1);
      const __m128i d = _mm_sub_epi32(u, _mm_loadu_si128((const __m128i*)(lift + j)));
      const __m128i own = _mm_cmpeq_epi32(_mm_and_si128(tags, low), tag);
      __m128i hit = _mm_and_si128(own, _mm_cmpgt_epi32(u, minus1));
      hit = _mm_andnot_si128(_mm_cmpgt_epi32(rr, d), hit);
      any = _mm_or_si128(any, _mm_and_si128(hit, valid));
      // The spill bit is the sign bit of a tag.
      const __m128i other = _mm_andnot_si128(own, _mm_and_si128(tags, valid));
      const uint64_t lanes = (uint64_t)_mm_movemask_ps(_mm_castsi128_ps(other));
      if (j < 64) spilled_lanes |= lanes << j;
      else if (lanes) return AnyRecentSlow(s0, n, lift, r2);
      idx = _mm_add_epi32(idx, _mm_set1_epi32(4));
    }
    if (_mm_movemask_epi8(any)) return true;
    if (!spilled_lanes) return false;
    return AnySpilled(s0, spilled_lanes, lift, r2);
#else
    const uint32_t tag = Tag(s0);
    int32_t any = 0;
    uint32_t flags = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t u = DiagCodeEnd(win[j].code);
      any |= ((win[j].tag & ~kSpilled) == tag) & (u >= 0) & (u - lift[j] >= r2);
      flags |= win[j].tag;
    }
    if (any) return true;
    if (!(flags & kSpilled)) return false;
#endif
    return AnyRecentSlow(s0, n, lift, r2);
  }
  bool AnyRecentSlow(uint64_t s0, int32_t n, const int32_t* lift, int32_t r2);
  // The same test for the slots s0 + j of the bits j of `lanes`, each
  // looked for in the spill table (their entries hold other slots).
  bool AnySpilled(uint64_t s0, uint64_t lanes, const int32_t* lift, int32_t r2);
  uint32_t SpilledCode(uint64_t s);
  // The entries of the window lo ... hi (the hit's own slot among them).
  void Prefetch(uint64_t lo, uint64_t /*s*/, uint64_t hi) const {
    const Entry* const a = &entries[lo & emask];
    const Entry* const c = &entries[hi & emask];
    DiagPrefetch(a);
    // A window of more than 8 entries may reach a line between the two.
    if (a + 8 < c) DiagPrefetch(a + 8);
    DiagPrefetch(c);
  }
};
