// Seed-key index of one stretch of letters for one seed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Feature;

int CreateKeyList(const uint8_t* letters, int32_t L, int s, int32_t** first, size_t* first_size,
                  int32_t** listcompress, size_t* listcompress_size, Feature* f);

// Keys that seed s never indexes (words of too few distinct bases), one
// bit per key: bit k of word k / 64. 2^weight bits.
std::vector<uint64_t> ExcludedKeyBits(int s);
inline bool key_excluded(const std::vector<uint64_t>& bits, uint32_t key) {
  return (bits[key >> 6] >> (key & 63)) & 1;
}

// The index of CreateKeyList for a stretch much shorter than 2^weight,
// holding only the keys that occur: the same occurrences after the same
// exclusions and trimming. Returns the number of keys trimmed, which
// CreateKeyList adds to keys_removed. `excluded` is ExcludedKeyBits(s).
struct SparseKeyList {
  std::vector<uint32_t> keys;   // stored keys, increasing
  std::vector<uint32_t> begin;  // keys.size() + 1 offsets into q
  std::vector<int32_t> q;       // occurrence ends, grouped by key, increasing within a key
};
uint32_t CreateSparseKeyList(const uint8_t* letters, int32_t L, int s,
                             const std::vector<uint64_t>& excluded, SparseKeyList* out);

// Heavy seeds: 2^weight offsets would outgrow the stretch, so keys are
// grouped by their high weight - shift bits (`first` has 2^(weight - shift)
// + 1 entries) and each stored occurrence keeps its key's low `shift` bits
// in `low` (shift 1 to 8) or `low_wide` (9 to 16: weights past 30 on
// stretches much shorter than the key space). The occurrences of one key
// are consecutive in its group, in increasing order, and are exactly those
// CreateKeyList stores. Shift 0: the seed is light enough for the dense form.
using KeyLow = uint8_t;
using KeyLowWide = uint16_t;
int32_t KeyListShift(int s, int32_t L);
// False makes the builds gather keys without the processor's bit-extract
// instruction even where it is fast (both ways give the same keys).
extern bool gv_key_pext;

// The index of every seed of the table for one stretch, each in the form
// KeyListShift picks; `threads` of them are built at once (the caller's
// thread among them). keys_removed grows by the keys trimmed from all.
struct SeedIndex {
  int32_t* first = nullptr;
  int32_t* list = nullptr;  // listcompress
  KeyLow* low = nullptr;    // shift 1 to 8
  KeyLowWide* low_wide = nullptr;  // shift above 8
  int32_t shift = 0;
  // Bit g set when group g of `first` holds an occurrence; null (every
  // group may) unless most groups are empty.
  uint64_t* occupied = nullptr;
};
inline bool group_occupied(const uint64_t* occupied, uint32_t group) {
  return !occupied || ((occupied[group >> 6] >> (group & 63)) & 1);
}
void CreateSeedIndexes(const uint8_t* letters, int32_t L, int32_t threads, SeedIndex* out,
                       Feature* f);
// The index of seed s alone, in the form KeyListShift picks, with its group
// bits as CreateSeedIndexes makes them.
void CreateSeedIndex(const uint8_t* letters, int32_t L, int s, SeedIndex* out, Feature* f);
// Frees the arrays of one seed's index (or of every seed's) and leaves it empty.
void FreeSeedIndex(SeedIndex* index);
void FreeSeedIndexes(SeedIndex* index);
// The occurrences of `key` in an index of either form (low null: dense).
template <class Low>
inline void key_occurrences(const int32_t* first, const Low* low, int32_t shift, uint32_t key,
                            int32_t* begin, int32_t* end) {
  const uint32_t g = key >> shift;
  int32_t b = first[g], e = first[g + 1];
  if (low) {
    const Low want = (Low)(key & ((1u << shift) - 1u));
    while (b < e && low[b] != want) ++b;
    int32_t m = b;
    while (m < e && low[m] == want) ++m;
    e = m;
  }
  *begin = b;
  *end = e;
}
inline void key_occurrences(const SeedIndex& index, uint32_t key, int32_t* begin, int32_t* end) {
  if (index.low_wide)
    key_occurrences(index.first, index.low_wide, index.shift, key, begin, end);
  else
    key_occurrences(index.first, index.low, index.shift, key, begin, end);
}
