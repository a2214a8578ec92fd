// Stable radix sort of 64-bit values by one bit field.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts v by the field of `bits` bits starting at bit `lo`, keeping the
// order of values with equal fields; tmp is scratch space.
inline void radix_sort_field(std::vector<uint64_t>& v, std::vector<uint64_t>& tmp, int lo,
                             int bits) {
  const size_t n = v.size();
  if (n < 2 || bits <= 0) return;
  const auto field = [lo, bits](uint64_t x) {
    return (x >> lo) & ((bits >= 64 ? 0 : (uint64_t)1 << bits) - 1);
  };
  if (n < 64) {
    std::stable_sort(v.begin(), v.end(),
                     [&](uint64_t a, uint64_t b) { return field(a) < field(b); });
    return;
  }
  const int passes = (bits + 10) / 11;
  const int width = (bits + passes - 1) / passes;
  std::vector<size_t> count((size_t)1 << width);
  tmp.resize(n);
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = lo + pass * width;
    const int w = std::min(width, bits - pass * width);
    const uint64_t mask = ((uint64_t)1 << w) - 1;
    std::fill(count.begin(), count.begin() + ((size_t)1 << w), 0);
    for (uint64_t x : v) ++count[(x >> shift) & mask];
    size_t o = 0;
    for (size_t d = 0; d < ((size_t)1 << w); ++d) {
      const size_t c = count[d];
      count[d] = o;
      o += c;
    }
    for (uint64_t x : v) tmp[count[(x >> shift) & mask]++] = x;
    v.swap(tmp);
  }
}
