// Reverse complement of the query file, progress-dot budget, k-mer entropy.
#include "seq/prepare.h"

#include <cmath>
#include <cstdlib>

#include "core/fail.h"
#include "core/params.h"
#include "seq/fasta.h"
#include "seq/tandem.h"

const uint8_t complement_code[32] = {3,  2,  1,  0,  5,  4,  6,  0,  11, 9,  10, 8,  15, 14, 13, 12,
                                     19, 18, 17, 16, 21, 20, 22, 16, 27, 25, 26, 24, 31, 30, 29, 28};

int CreateDataReverseComplement(const uint8_t* data, int64_t size, int32_t nbchunks,
                                const int32_t* chunksize, const int64_t* chunkstart,
                                uint8_t** data_rev) {
  const size_t total = size > 0 ? (size_t)size : 0;
  uint8_t* rev = static_cast<uint8_t*>(
      xmalloc(total, "data_rev", "CreateDataReverseComplement()"));
  for (int32_t j = 0; j < nbchunks; ++j) {
    const int64_t s = chunkstart[j];
    int64_t len = chunksize[j];
    // A chunk table that does not fit the letters is never followed past them.
    if (s < 0 || s > (int64_t)total) continue;
    if (len > (int64_t)total - s) len = (int64_t)total - s;
    for (int64_t i = 0; i < len; ++i) rev[s + len - 1 - i] = complement_code[data[s + i] & 31];
  }
  *data_rev = rev;
  return 0;
}

int32_t* ComputeDotsTable(int32_t nbchunks, const int32_t* chunksize) {
  const size_t count = nbchunks > 0 ? (size_t)nbchunks : 0;
  int32_t* dots = static_cast<int32_t*>(xcalloc(count, sizeof(int32_t), "dots", "ComputeDotsTable()"));
  const int64_t budget = gp_reverse == 2 ? 40 : 80;
  int64_t total = 0;
  for (size_t j = 0; j < count; ++j) total += chunksize[j];
  if (total <= 0) return dots;
  // Dots printed so far, f, stays the ceiling of budget * C(j) / total.
  int64_t cumulative = 0, f = 0;
  for (size_t j = 0; j < count; ++j) {
    cumulative += chunksize[j];
    const int64_t target = (budget * cumulative + total - 1) / total;
    dots[j] = (int32_t)(target - f);
    f = target;
  }
  return dots;
}

double Entropy(const uint8_t* letters, int32_t start, int32_t length, int k) {
  if (k <= 0 || length < k) return 0.0;
  // Tables beyond 4^15 cells cannot be counted in 32-bit indexes anyway.
  if (k > 15) fail_allocation("freq", "Entropy()");
  const size_t cells = (size_t)1 << (2 * k);
  // Called from both strand workers at once: the table is the caller's own,
  // on the stack for the usual small k.
  int32_t small[1024];
  int32_t* freq = small;
  if (cells <= 1024) {
    for (size_t i = 0; i < cells; ++i) small[i] = 0;
  } else {
    freq = static_cast<int32_t*>(xcalloc(cells, sizeof(int32_t), "freq", "Entropy()"));
  }
  const uint8_t* x = letters + start;
  const uint32_t mask = (uint32_t)(cells - 1);
  uint32_t word = 0;
  for (int i = 0; i < k - 1; ++i) word = (word << 2) | (uint32_t)nucleotide_value[x[i] & 31];
  for (int32_t i = k - 1; i < length; ++i) {
    word = ((word << 2) | (uint32_t)nucleotide_value[x[i] & 31]) & mask;
    freq[word] += 1;
  }
  const double words = (double)(length - k + 1);
  double sum = 0.0;
  for (size_t w = 0; w < cells; ++w)
    if (freq[w] != 0) {
      const double q = freq[w] / words;
      sum += q * std::log(q);
    }
  if (freq != small) std::free(freq);
  return -sum / std::log(2.0) + 0.0;  // + 0.0 turns -0 into 0
}

int64_t IndexableLetters(const uint8_t* letters, int64_t size, const SeedMask& mask) {
  uint32_t keyed = 0;  // bit c: code c counts
  for (int c = 0; c < 32; ++c) {
    const int upper = c & 15;
    if ((upper < 4 || upper == 7) && !not_indexable[c]) keyed |= 1u << c;
  }
  // Branch-free over the codes (all below 32), so that the loop vectorises;
  // then the masked letters that counted are taken back, one per set bit.
  int64_t n = 0;
  for (int64_t i = 0; i < size; ++i) n += (keyed >> (letters[i] & 31)) & 1u;
  if (!mask.bits) return n;
  const int64_t first = mask.at, last = mask.at + size;  // bit range of the letters
  for (int64_t w = first >> 6; w * 64 < last; ++w)
    for (uint64_t x = mask.bits[w]; x; x &= x - 1) {
      const int64_t b = w * 64 + __builtin_ctzll(x);
      if (b >= first && b < last) n -= (keyed >> (letters[b - first] & 31)) & 1u;
    }
  return n;
}
