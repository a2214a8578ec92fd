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
