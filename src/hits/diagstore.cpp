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

// Entries to start with: a few pages, which most query chunks never
// outgrow; and spill records.
constexpr uint64_t kFirstSize = 4096;
constexpr uint32_t kFirstSpill = 64;
// T doubles when more than one new slot in this many spilled since the
// last look (every T / 4 new slots).
constexpr uint64_t kSpillShare = 16;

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

// On huge pages where the system gives them: the table is read at random,
// and on small pages most reads of a large one would miss the TLB.
template <class T> T* allocate(uint64_t n, const char* variable, bool zero) {
  const size_t bytes = (size_t)n * sizeof(T);
  void* p = xmalloc_random_access(bytes, variable, "errmessage()");
  if (zero) std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}

// The record of `slot` (of entry `entry`) in a table of `cap` records,
// taken when absent.
DiagCompact::Spill* spill_slot(DiagCompact::Spill* table, uint32_t cap, uint32_t slot,
                               uint32_t entry, uint32_t* count) {
  for (uint32_t i = DiagSpillHome(entry, cap);; i = (i + 1) & (cap - 1)) {
    DiagCompact::Spill* const x = &table[i];
    if (x->used && x->slot == slot) return x;
    if (!x->used) {
      *x = {slot, 0, 0, 1};
      *count += 1;
      return x;
    }
  }
}

}  // namespace

void DiagCompact::Init(uint64_t slots, uint64_t first, uint32_t first_spill) {
  most_size = slots / 2;
  size = std::min(first ? first : kFirstSize, most_size);
  emask = size - 1;
  bits = 0;
  while ((uint64_t)1 << bits < size) ++bits;
  entries = allocate<Entry>(size + kPad, "last_tuple_pos_with_diag", true);
  ids = allocate<uint32_t>(size, "last_tuple_ptr_with_diag", true);
  spill_cap = first_spill ? first_spill : kFirstSpill;
  spill = allocate<Spill>(spill_cap, "last_tuple_pos_with_diag", true);
  spill_count = 0;
  bound = INT64_MIN;
  placed = spilled = 0;
  most = std::max(most, size);
}

void DiagCompact::Release() {
  std::free(entries);
  std::free(ids);
  std::free(spill);
  entries = nullptr;
  ids = nullptr;
  spill = nullptr;
  size = emask = 0;
  spill_cap = spill_count = 0;
}

void DiagCompact::ClearSpill() {
  std::memset(spill, 0, (size_t)spill_cap * sizeof(Spill));
  spill_count = 0;
  bound = INT64_MIN;
  placed = spilled = 0;
}

void DiagCompact::Clear() {
  std::memset(entries, 0, (size_t)size * sizeof(Entry));
  ClearSpill();
}

DiagRef DiagCompact::Place(uint64_t s, uint64_t b, uint32_t tag) {
  Entry& x = entries[b];
  if (x.tag & kSpilled) {
    bool live;
    // A record of s, live or dead, stays its place, as a direct slot keeps
    // its stale code.
    if (Spill* r = SpillScan(s, &live)) return {&r->code, &r->id};
    if (!live) x.tag &= ~kSpilled;
  }
  placed += 1;
  if (Dead(x.code)) {
    x.tag = tag | (x.tag & kSpilled);
    x.code = 0;
    return {&x.code, &ids[b]};
  }
  spilled += 1;
  spills += 1;
  x.tag |= kSpilled;
  // A record found here is dead, left from before the entry's bit was
  // dropped: it reads as absent.
  Spill* const r = spill_slot(spill, spill_cap, (uint32_t)s, (uint32_t)b, &spill_count);
  r->code = 0;
  return {&r->code, &r->id};
}

// The code of s, whose entry spilled and holds another slot, from the
// spill table (0 when absent); the entry's bit is dropped when none of
// its records is live any more.
uint32_t DiagCompact::SpilledCode(uint64_t s) {
  bool live;
  const Spill* const r = SpillScan(s, &live);
  if (!live) entries[s & emask].tag &= ~kSpilled;
  return r ? r->code : 0;
}

bool DiagCompact::AnyRecentSlow(uint64_t s0, int32_t n, const int32_t* lift, int32_t r2) {
  int32_t any = 0;
  for (int32_t j = 0; j < n; ++j) {
    const uint64_t s = s0 + (uint64_t)j;
    const Entry& x = entries[s & emask];
    uint32_t code = 0;
    if ((x.tag & ~kSpilled) == Tag(s))
      code = x.code;
    else if (x.tag & kSpilled)
      code = SpilledCode(s);
    const int32_t u = DiagCodeEnd(code);
    any |= (u >= 0) & (u - lift[j] >= r2);
  }
  return any != 0;
}

bool DiagCompact::AnySpilled(uint64_t s0, uint64_t lanes, const int32_t* lift, int32_t r2) {
  int32_t any = 0;
  for (; lanes; lanes &= lanes - 1) {
    const int32_t j = __builtin_ctzll(lanes);
    const int32_t u = DiagCodeEnd(SpilledCode(s0 + (uint64_t)j));
    any |= (u >= 0) & (u - lift[j] >= r2);
  }
  return any != 0;
}

void DiagCompact::SweepSpill() {
  sweeps += 1;
  uint32_t live = 0;
  for (uint32_t i = 0; i < spill_cap; ++i) live += spill[i].used && !Dead(spill[i].code);
  // At most a quarter full afterwards: the next sweep then comes after at
  // least a quarter of the table's worth of new records.
  uint32_t cap = spill_cap;
  while ((uint64_t)live * 4 > cap) cap *= 2;
  Spill* const to = allocate<Spill>(cap, "last_tuple_pos_with_diag", true);
  uint32_t count = 0;
  for (uint32_t i = 0; i < spill_cap; ++i) {
    const Spill& r = spill[i];
    if (!r.used || Dead(r.code)) continue;
    Spill* const x = spill_slot(to, cap, r.slot, (uint32_t)(r.slot & emask), &count);
    x->code = r.code;
    x->id = r.id;
  }
  std::free(spill);
  spill = to;
  spill_cap = cap;
  spill_count = count;
}

void DiagCompact::Review() {
  if (spilled * kSpillShare > placed && size < most_size) Grow();
  placed = spilled = 0;
}

void DiagCompact::Grow() {
  const uint64_t nsize = size * 2;
  const uint64_t nmask = nsize - 1;
  const int32_t nbits = bits + 1;
  Entry* const ne = allocate<Entry>(nsize + kPad, "last_tuple_pos_with_diag", true);
  uint32_t* const nids = allocate<uint32_t>(nsize, "last_tuple_ptr_with_diag", true);
  // The live slots of the entries: two of them never share a new entry.
  for (uint64_t b = 0; b < size; ++b) {
    const Entry x = entries[b];
    if (Dead(x.code)) continue;
    const uint64_t s = ((uint64_t)(x.tag & ~kSpilled) << bits) | b;
    ne[s & nmask] = {x.code, (uint32_t)(s >> nbits)};
    nids[s & nmask] = ids[b];
  }
  // The live spilled slots: into their new entry when it is free, else
  // into the new spill table.
  Spill* const to = allocate<Spill>(spill_cap, "last_tuple_pos_with_diag", true);
  uint32_t count = 0;
  for (uint32_t i = 0; i < spill_cap; ++i) {
    const Spill& r = spill[i];
    if (!r.used || Dead(r.code)) continue;
    const uint64_t nb = r.slot & nmask;
    Entry& x = ne[nb];
    if (Dead(x.code)) {
      x = {r.code, (uint32_t)(r.slot >> nbits) | (x.tag & kSpilled)};
      nids[nb] = r.id;
      continue;
    }
    x.tag |= kSpilled;
    Spill* const y = spill_slot(to, spill_cap, r.slot, (uint32_t)nb, &count);
    y->code = r.code;
    y->id = r.id;
  }
  std::free(entries);
  std::free(ids);
  std::free(spill);
  entries = ne;
  ids = nids;
  spill = to;
  spill_count = count;
  size = nsize;
  emask = nmask;
  bits = nbits;
  most = std::max(most, size);
}
