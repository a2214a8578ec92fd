// The scanner's per-diagonal slots (last_tuple_pos_with_diag and
// last_tuple_ptr_with_diag): for each slot of a ring of 2^k diagonals a
// code (0: no hit) and a tuple id (0: none).  Two stores with one set of
// inline accessors, chosen per scan by a template parameter:
//  - DiagDirect: two arrays of 2^k entries, 8 bytes a query letter;
//  - DiagCompact: blocks of kDiagBlock consecutive slots in an open-
//    addressed table keyed by block, holding only blocks written since
//    they were last found stale (see Sweep), so its size follows the
//    hits of the last few hundred positions, not the query's length.
// Both address slots alike (diagonal AND mask), so they hold the same
// slot identities; an absent slot reads 0.
#pragma once

#include <cstdint>

// A slot's two fields, valid until the next Maintain or Clear.
struct DiagRef {
  uint32_t* code;
  uint32_t* id;
  int32_t* top;  // compact store: the block's highest end
};

// The end a slot code records, or -1 (code 0 is ((-1 + 1) << 1)).
inline int32_t DiagCodeEnd(uint32_t code) { return (int32_t)((code >> 1) - 1u); }

struct DiagDirect {
  uint32_t* pos = nullptr;
  uint32_t* ptr = nullptr;
  uint64_t slots = 0;
  uint64_t mask = 0;

  void Init(uint64_t n);
  void Release();
  void Clear();
  void ClearSlot(uint64_t s) { pos[s] = 0, ptr[s] = 0; }
  uint32_t Code(uint64_t s) const { return pos[s]; }
  uint32_t Id(uint64_t s) const { return ptr[s]; }
  DiagRef Ref(uint64_t s) { return {&pos[s], &ptr[s], nullptr}; }
  void Ended(DiagRef, int32_t) {}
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

constexpr int32_t kDiagBlockBits = 4;
constexpr int32_t kDiagBlock = 1 << kDiagBlockBits;

struct DiagCompact {
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // Per table entry: the block number (slot >> kDiagBlockBits) or kEmpty,
  // and the highest end ever written in the block, so that a sweep needs
  // no look at the codes.
  struct Head {
    uint32_t key;
    int32_t top;
  };
  Head* heads = nullptr;
  uint32_t* codes = nullptr;  // kDiagBlock per table entry
  // kDiagBlock per entry, meaningful only where the code holds a tuple:
  // left as they are when a block is added.
  uint32_t* ids = nullptr;
  uint32_t cap = 0;  // table entries, a power of two
  int32_t shift = 0;  // 32 - log2(cap)
  uint32_t count = 0;
  uint32_t limit = 0;  // count at which the next Maintain sweeps
  uint64_t mask = 0;   // of the slot ring
  // For the test switch's report: sweeps, and the largest table.
  uint64_t sweeps = 0;
  uint32_t most = 0;

  void Init(uint64_t slots);
  void Release();
  void Clear();
  void ClearSlot(uint64_t s) {
    const DiagRef r = Find(s);
    if (r.code) *r.code = 0;
  }
  uint32_t Home(uint32_t block) const { return (block * 0x9E3779B1u) >> shift; }
  // The table entry of a block, or cap when it is absent.
  uint32_t Entry(uint32_t block) const {
    for (uint32_t i = Home(block);; i = (i + 1) & (cap - 1)) {
      const uint32_t k = heads[i].key;
      if (k == block) return i;
      if (k == kEmpty) return cap;
    }
  }
  uint32_t Code(uint64_t s) const {
    const uint32_t i = Entry((uint32_t)(s >> kDiagBlockBits));
    return i == cap ? 0 : codes[(uint64_t)i * kDiagBlock + (s & (kDiagBlock - 1))];
  }
  uint32_t Id(uint64_t s) const {
    const uint32_t i = Entry((uint32_t)(s >> kDiagBlockBits));
    return i == cap ? 0 : ids[(uint64_t)i * kDiagBlock + (s & (kDiagBlock - 1))];
  }
  DiagRef Find(uint64_t s) {
    const uint32_t i = Entry((uint32_t)(s >> kDiagBlockBits));
    if (i == cap) return {nullptr, nullptr, nullptr};
    const uint64_t at = (uint64_t)i * kDiagBlock + (s & (kDiagBlock - 1));
    return {&codes[at], &ids[at], &heads[i].top};
  }
  // The slot, its block added (all zero) when absent.  Maintain keeps a
  // free entry for it.
  __attribute__((always_inline)) DiagRef Ref(uint64_t s) {
    const uint32_t block = (uint32_t)(s >> kDiagBlockBits);
    uint32_t i = Home(block);
    for (;; i = (i + 1) & (cap - 1)) {
      const uint32_t k = heads[i].key;
      if (k == block) break;
      if (k == kEmpty) {
        heads[i] = {block, -1};
        for (int32_t j = 0; j < kDiagBlock; ++j) codes[(uint64_t)i * kDiagBlock + j] = 0;
        count += 1;
        break;
      }
    }
    const uint64_t at = (uint64_t)i * kDiagBlock + (s & (kDiagBlock - 1));
    return {&codes[at], &ids[at], &heads[i].top};
  }
  void Ended(DiagRef r, int32_t end) {
    if (*r.top < end) *r.top = end;
  }
  // Before each hit, which adds at most one block: past the load limit,
  // drops the blocks whose every end is below `bound` (with `keep_held`,
  // only those that name no tuple either), and grows when that is not
  // enough.
  void Maintain(int64_t bound, bool keep_held) {
    if (count >= limit) Sweep(bound, keep_held);
  }
  void Sweep(int64_t bound, bool keep_held);
  bool AnyRecent(uint64_t s0, int32_t n, const int32_t* lift, int32_t r2) const {
    const uint64_t s1 = s0 + (uint64_t)n - 1;
    int32_t any = 0;
    for (uint64_t b = s0 >> kDiagBlockBits; b <= s1 >> kDiagBlockBits; ++b) {
      const uint32_t i = Entry((uint32_t)b);
      if (i == cap) continue;
      const uint64_t first = b << kDiagBlockBits;
      const uint64_t from = first > s0 ? first : s0;
      const uint64_t to = first + kDiagBlock - 1 < s1 ? first + kDiagBlock - 1 : s1;
      const uint32_t* const c = codes + (uint64_t)i * kDiagBlock;
      for (uint64_t s = from; s <= to; ++s) {
        const int32_t u = DiagCodeEnd(c[s - first]);
        any |= (u >= 0) & (u - lift[s - s0] >= r2);
      }
    }
    return any != 0;
  }
  // The home entries of the blocks of the window lo ... hi and, to be
  // written, the codes of the block of the hit's own slot s.
  void Prefetch(uint64_t lo, uint64_t s, uint64_t hi) const {
    const uint32_t b = (uint32_t)(s >> kDiagBlockBits);
    const uint32_t h = Home(b);
    __builtin_prefetch(&heads[h]);
    __builtin_prefetch(&codes[(uint64_t)h * kDiagBlock], 1);
    const uint32_t a = (uint32_t)(lo >> kDiagBlockBits), c = (uint32_t)(hi >> kDiagBlockBits);
    if (a != b) __builtin_prefetch(&heads[Home(a)]);
    if (c != b) __builtin_prefetch(&heads[Home(c)]);
  }
};
