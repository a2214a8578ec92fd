#include "hits/diagstore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/fail.h"

namespace {

// A zeroed array of n codes or ids.
uint32_t* zeroed(uint64_t n, const char* variable, bool random_access) {
  const size_t bytes = (size_t)n * sizeof(uint32_t);
  void* p = random_access ? xmalloc_random_access(bytes, variable, "errmessage()")
                          : xmalloc(bytes, variable, "errmessage()");
  std::memset(p, 0, bytes);
  return static_cast<uint32_t*>(p);
}

// Small: a short chunk needs few blocks, and growing costs little.
constexpr uint32_t kFirstCap = 64;

}  // namespace

void DiagDirect::Init(uint64_t n) {
  slots = n;
  mask = n - 1;
  pos = zeroed(n, "last_tuple_pos_with_diag", true);
  ptr = zeroed(n, "last_tuple_ptr_with_diag", true);
}

void DiagDirect::Release() {
  std::free(pos);
  std::free(ptr);
  pos = ptr = nullptr;
}

void DiagDirect::Clear() {
  std::memset(pos, 0, slots * sizeof(uint32_t));
  std::memset(ptr, 0, slots * sizeof(uint32_t));
}

namespace {

// The ids start zeroed so that every value ever read is one once written.
void allocate(uint32_t cap, DiagCompact::Head** heads, uint32_t** codes, uint32_t** ids) {
  const size_t n = (size_t)cap * kDiagBlock;
  *heads = static_cast<DiagCompact::Head*>(xmalloc((size_t)cap * sizeof(DiagCompact::Head),
                                                   "last_tuple_pos_with_diag", "errmessage()"));
  *codes = static_cast<uint32_t*>(
      xmalloc(n * sizeof(uint32_t), "last_tuple_pos_with_diag", "errmessage()"));
  *ids = static_cast<uint32_t*>(
      xcalloc(n, sizeof(uint32_t), "last_tuple_ptr_with_diag", "errmessage()"));
  for (uint32_t i = 0; i < cap; ++i) (*heads)[i] = {DiagCompact::kEmpty, -1};
}

// Copies block i to entry j; its ids only where a code names a tuple,
// since no other id is ever read.
void move(uint32_t i, const uint32_t* codes, const uint32_t* ids, uint32_t j, uint32_t* to_codes,
          uint32_t* to_ids) {
  const uint32_t* const c = codes + (uint64_t)i * kDiagBlock;
  uint32_t held = 0;
  for (int32_t k = 0; k < kDiagBlock; ++k) held |= c[k];
  std::memcpy(to_codes + (uint64_t)j * kDiagBlock, c, kDiagBlock * sizeof(uint32_t));
  if (held & 1u)
    std::memcpy(to_ids + (uint64_t)j * kDiagBlock, ids + (uint64_t)i * kDiagBlock,
                kDiagBlock * sizeof(uint32_t));
}

int32_t shift_of(uint32_t cap) {
  int32_t bits = 0;
  while ((1u << bits) < cap) ++bits;
  return 32 - bits;
}

}  // namespace

void DiagCompact::Init(uint64_t slots) {
  mask = slots - 1;
  cap = kFirstCap;
  shift = shift_of(cap);
  allocate(cap, &heads, &codes, &ids);
  most = std::max(most, cap);
  count = 0;
  limit = cap / 2;
}

void DiagCompact::Release() {
  std::free(heads);
  std::free(codes);
  std::free(ids);
  heads = nullptr;
  codes = ids = nullptr;
  cap = count = limit = 0;
}

void DiagCompact::Clear() {
  for (uint32_t i = 0; i < cap; ++i) heads[i] = {kEmpty, -1};
  count = 0;
}

void DiagCompact::Sweep(int64_t bound, bool keep_held) {
  sweeps += 1;
  const uint32_t m = cap - 1;
  // Walked once round from an entry that is empty now: no probe run
  // crosses it, so each entry's home lies between it and the entry, and
  // every entry met is re-placed at the first free entry from its home,
  // among entries already settled.  Most stay where they are: live
  // blocks are not copied.
  uint32_t start = 0;
  while (heads[start].key != kEmpty) ++start;
  for (uint32_t n = 1; n <= cap; ++n) {
    const uint32_t i = (start + n) & m;
    const Head h = heads[i];
    if (h.key == kEmpty) continue;
    // A block stays unless its highest end is below the bound (and, with
    // keep_held, no slot of it names a tuple).
    bool keep = (int64_t)h.top >= bound;
    if (!keep && keep_held) {
      const uint32_t* const c = codes + (uint64_t)i * kDiagBlock;
      for (int32_t j = 0; j < kDiagBlock; ++j) keep |= (c[j] & 1u) != 0;
    }
    heads[i].key = kEmpty;
    if (!keep) {
      count -= 1;
      continue;
    }
    uint32_t j = Home(h.key);
    while (heads[j].key != kEmpty) j = (j + 1) & m;
    heads[j] = h;
    if (j != i) move(i, codes, ids, j, codes, ids);
  }
  // At most a quarter full afterwards: the next sweep then comes after at
  // least a quarter of the table's worth of new blocks.
  if ((uint64_t)count * 4 > cap) {
    uint32_t want = cap;
    while ((uint64_t)count * 4 > want) want *= 2;
    Head* nh;
    uint32_t *nc, *ni;
    allocate(want, &nh, &nc, &ni);
    const int32_t nshift = shift_of(want);
    for (uint32_t i = 0; i < cap; ++i) {
      if (heads[i].key == kEmpty) continue;
      uint32_t k = (heads[i].key * 0x9E3779B1u) >> nshift;
      while (nh[k].key != kEmpty) k = (k + 1) & (want - 1);
      nh[k] = heads[i];
      move(i, codes, ids, k, nc, ni);
    }
    Release();
    heads = nh;
    codes = nc;
    ids = ni;
    cap = want;
    most = std::max(most, cap);
    shift = nshift;
    for (uint32_t i = 0; i < cap; ++i) count += heads[i].key != kEmpty;
  }
  limit = cap / 2;
}
