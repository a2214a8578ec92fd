// The scanner's window test on the direct store's position codes: does a
// slot of a hit's probe window hold a recent end?  Most hits find none, so
// this test is the whole of their neighbour search.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// True when some code[j], j < n, is above base + lift2[j], both taken as
// unsigned 32-bit values (base + lift2[j] must not wrap).  n >= 4: the
// last four lanes are read from n - 4, overlapping the lanes before them,
// so nothing outside the window is read.
inline bool WindowAbove(const uint32_t* code, int32_t n, const uint32_t* lift2, uint32_t base) {
#if defined(__SSE2__)
  // Signed lanes after flipping the top bit order as unsigned ones do.
  const __m128i flip = _mm_set1_epi32((int)0x80000000u);
  const __m128i b = _mm_set1_epi32((int)base);
  __m128i any = _mm_setzero_si128();
  auto lanes = [&](int32_t j) {
    const __m128i c = _mm_xor_si128(_mm_loadu_si128((const __m128i*)(code + j)), flip);
    const __m128i t = _mm_xor_si128(
        _mm_add_epi32(b, _mm_loadu_si128((const __m128i*)(lift2 + j))), flip);
    any = _mm_or_si128(any, _mm_cmpgt_epi32(c, t));
  };
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) lanes(j);
  if (j < n) lanes(n - 4);
  return _mm_movemask_epi8(any) != 0;
#else
  uint32_t any = 0;
  for (int32_t j = 0; j < n; ++j) any |= (uint32_t)(code[j] > base + lift2[j]);
  return any != 0;
#endif
}
