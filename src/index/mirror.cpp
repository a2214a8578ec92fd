// Mirrored seed keys: the reverse strand read through the forward index.
#include "index/mirror.h"

#include <cstring>
#include <vector>

#include "core/params.h"
#include "seq/fasta.h"
#include "seq/prepare.h"
#include "seq/tandem.h"

bool seed_is_palindrome(int s) {
  const char* m = gp_motif[s];
  const size_t n = std::strlen(m);
  for (size_t i = 0; i < n / 2; ++i)
    if (m[i] != m[n - 1 - i]) return false;
  return true;
}

bool all_seeds_palindromes() {
  if (gp_seed_count <= 0) return false;
  for (int32_t s = 0; s < gp_seed_count; ++s)
    if (!seed_is_palindrome(s)) return false;
  return true;
}

void MakeKeyMirror(int s, KeyMirror* m) {
  // Care field widths in pattern order, and the key bit each field starts
  // at (its low bit): the first field is the most significant.
  std::vector<int32_t> width;
  for (const char* c = gp_motif[s]; *c; ++c)
    if (*c == '#' || *c == '@') width.push_back(*c == '#' ? 2 : 1);
  const int32_t n = (int32_t)width.size();
  std::vector<int32_t> low(n, 0);
  int32_t weight = 0;
  for (int32_t j = n - 1; j >= 0; --j) {
    low[j] = weight;
    weight += width[j];
  }
  // out[b]: where key bit b goes. A palindrome gives field n - 1 - j the
  // width of field j.
  uint32_t out[32] = {};
  for (int32_t j = 0; j < n; ++j)
    for (int32_t o = 0; o < width[j] && low[j] + o < 32; ++o) out[low[j] + o] = low[n - 1 - j] + o;
  std::memset(m->byte, 0, sizeof m->byte);
  for (int32_t t = 0; t < 4; ++t)
    for (uint32_t v = 0; v < 256; ++v)
      for (int32_t bit = 0; bit < 8; ++bit) {
        const int32_t b = t * 8 + bit;
        if (b < weight && ((v >> bit) & 1)) m->byte[t][v] |= 1u << out[b];
      }
  m->flip = weight >= 32 ? 0xffffffffu : (1u << weight) - 1u;
}

bool MirrorKeysExact(const uint8_t* letters, int32_t L) {
  const SeedMask mask = SeedMaskOf(letters);
  bool seen[32] = {};
  for (int32_t i = 0; i < L; ++i) seen[(mask(i) ? 6 : letters[i]) & 31] = true;  // masked: N
  for (int c = 0; c < 32; ++c) {
    if (!seen[c]) continue;
    const int r = complement_code[c];
    if (not_indexable[c] != not_indexable[r]) return false;
    if (!not_indexable[c] && nucleotide_value[r] != (nucleotide_value[c] ^ 3)) return false;
  }
  return true;
}
