// The vector gap-score kernel, compiled once per instruction set: the file
// that includes it defines GAPVEC_NS (its namespace) and GAPVEC_TARGET (the
// target of every function here).
//
// Lanes. Side A holds the anchor column and those above it (lane j: column
// anchor + j, the longer region j letters ahead), side B the columns below
// it (lane j: column anchor - 1 - j, the shorter region j + 1 letters
// ahead); side A as up to four registers of 8 lanes (the band widens above
// the anchor by the difference of the two lengths), side B up to two. Both sides then run their
// gap state outwards from the anchor in increasing lane order.
//
// Scores. A score x is kept as x, and NEG_SCORE + d (what the scalar
// programme stores once a path has met a dead or forbidden cell) as
// -32768 + d; saturating additions clamp at -32768 exactly as the scalar
// clamp at NEG_SCORE does. The dispatcher only passes calls whose real
// scores and d stay within (-16384, 16384), so the two ranges never meet and
// every comparison, trimming decision and end value is the scalar one.
//
// Dead lanes (trimmed, or outside the band) are held at -32768 by a cap
// vector (32767 where alive) applied with min after each state is computed.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "align/extend.h"
#include "align/gapvec_lanes.h"

namespace GAPVEC_NS {
namespace {

#define GAPVEC_FN __attribute__((target(GAPVEC_TARGET))) inline

// kAlive + 32 - k: lanes j < k hold 32767, the others -32768.
alignas(16) constexpr int16_t kAlive[64] = {
    32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,
    32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,
    32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  -32768,
    -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
    -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
    -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
// kBelow + 16 - k: lanes j < k hold -32768, the others 32767.
alignas(16) constexpr int16_t kBelow[32] = {
    -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
    -32768, -32768, -32768, -32768, -32768, 32767,  32767,  32767,  32767,  32767,  32767,
    32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767,  32767};

// Piece p of the cap of a side whose first k lanes are alive.
GAPVEC_FN __m128i alive(int k, int p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAlive + 32 - k + 8 * p));
}

// Comparison of each lane with the floor, one bit per lane.
template <int P>
GAPVEC_FN uint64_t below_bits(const __m128i* v, __m128i floor) {
  const __m128i z = _mm_setzero_si128();
  const __m128i a = _mm_cmplt_epi16(v[0], floor);
  const __m128i b = P > 1 ? _mm_cmplt_epi16(v[P > 1 ? 1 : 0], floor) : z;
  uint64_t bits = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(a, b));
  if constexpr (P > 2) {
    const __m128i c = _mm_cmplt_epi16(v[2], floor);
    const __m128i d = P > 3 ? _mm_cmplt_epi16(v[P - 1], floor) : z;
    bits |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_packs_epi16(c, d)) << 16;
  }
  return bits;
}

// The trimming words hold side A's lanes in bits 0-31, side B's in 32-47.
constexpr int kSideB = 32;

// The outermost live lane of each side, as the bits of the trimming words;
// the anchor (side A's lane 0) is never trimmed.
GAPVEC_FN uint64_t edge_bits(int kA, int kB) {
  return (kA > 1 ? 1ull << (kA - 1) : 0ull) | (kB > 0 ? 1ull << (kB - 1 + kSideB) : 0ull);
}

// Gap run along a side: X[j] = max over i <= j of X[i] + (j - i) * ge, by
// shifts of 1, 2, 4 (and 8, 16) lanes. ge <= 0, so saturating at each step
// gives the value of saturating once. first[s] holds 2^s * ge, with -32768 in
// the lanes that the shift fills.
template <int P>
GAPVEC_FN void gap_run(__m128i* X, const __m128i* first, const __m128i* step) {
#define GAPVEC_SHIFT(s, bytes)                                                           \
  {                                                                                      \
    __m128i sh[P];                                                                       \
    for (int p = P - 1; p >= 1; --p) sh[p] = _mm_alignr_epi8(X[p], X[p - 1], 16 - bytes); \
    sh[0] = _mm_slli_si128(X[0], bytes);                                                 \
    X[0] = _mm_max_epi16(X[0], _mm_adds_epi16(sh[0], first[s]));                         \
    for (int p = 1; p < P; ++p) X[p] = _mm_max_epi16(X[p], _mm_adds_epi16(sh[p], step[s])); \
  }
  GAPVEC_SHIFT(0, 2)
  GAPVEC_SHIFT(1, 4)
  GAPVEC_SHIFT(2, 8)
#undef GAPVEC_SHIFT
  // Whole registers: from the last one down, so that each step reads the
  // registers of the step before.
  for (int p = P - 1; p >= 1; --p) X[p] = _mm_max_epi16(X[p], _mm_adds_epi16(X[p - 1], step[3]));
  for (int p = P - 1; p >= 2; --p) X[p] = _mm_max_epi16(X[p], _mm_adds_epi16(X[p - 2], step[4]));
}

// Gap state before the run along the side: for each lane the best of its
// two predecessors off the side (the next outer lane of the previous row),
// and the next inner lane of this row; `inner_mt` and `inner_in` are the
// match and gap values of the cell inside lane 0.
template <int P>
GAPVEC_FN void gap_entry(__m128i* T, const __m128i* mc, const __m128i* mt, const __m128i* in,
                         __m128i inner_mt, __m128i inner_in, __m128i NEG, __m128i GO,
                         __m128i GE) {
  for (int p = 0; p < P; ++p) {
    const __m128i inside = p == 0 ? _mm_slli_si128(inner_mt, 14) : mc[p > 0 ? p - 1 : 0];
    const __m128i up = _mm_alignr_epi8(mc[p], inside, 14);
    const __m128i om = _mm_alignr_epi8(p + 1 < P ? mt[p + 1 < P ? p + 1 : p] : NEG, mt[p], 2);
    __m128i oi = _mm_alignr_epi8(p + 1 < P ? in[p + 1 < P ? p + 1 : p] : NEG, in[p], 2);
    if (p == 0) oi = _mm_max_epi16(oi, _mm_blend_epi16(NEG, inner_in, 1));
    T[p] = _mm_max_epi16(_mm_adds_epi16(oi, GE), _mm_adds_epi16(_mm_max_epi16(up, om), GO));
  }
}

template <int PA, int PB, bool kSelf>
__attribute__((target(GAPVEC_TARGET))) int32_t lanes(const GapCall& c) {
  const int nA = c.extra + c.delta + 2, nB = c.delta + 1;
  const __m128i NEG = _mm_set1_epi16(-32768);
  const __m128i GO = _mm_set1_epi16((int16_t)c.go), GE = _mm_set1_epi16((int16_t)c.ge);
  const __m128i FLOOR = _mm_set1_epi16((int16_t)c.floor);
  // Side A pairs one letter of the shorter region with letters of the
  // longer one, side B one letter of the longer region with letters of the
  // shorter one: the table of that one letter is a row of the matrix when it
  // belongs to sequence 1, a column when it belongs to sequence 2.
  const int8_t(*const tA)[16] = c.longer1 ? c.tables->col : c.tables->row;
  const int8_t(*const tB)[16] = c.longer1 ? c.tables->row : c.tables->col;
  __m128i first[3], step[5];
  for (int s = 0; s < 5; ++s) {
    // ge <= 0; a step beyond the 16-bit range saturates as the sums do
    step[s] = _mm_set1_epi16((int16_t)std::max(-32768, (1 << s) * c.ge));
    if (s < 3)
      first[s] = _mm_min_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - (1 << s))), step[s]);
  }

  // Row 0: the anchor cell 0, gaps of k letters go + (k - 1) ge where the
  // cell exists, NEG_SCORE elsewhere.
  __m128i mtA[PA], inA[PA], mtB[PB], inB[PB], capA[PA], capB[PB];
  int kA = nA, kB = nB;
  {
    const int eA = nA < c.lenL + 1 ? nA : c.lenL + 1, eB = nB < c.lenS ? nB : c.lenS;
    const __m128i iota = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int p = 0; p < PA; ++p) {
      const __m128i j = _mm_add_epi16(iota, _mm_set1_epi16((int16_t)(8 * p)));
      __m128i v = _mm_add_epi16(_mm_mullo_epi16(j, GE), _mm_set1_epi16((int16_t)(c.go - c.ge)));
      if (p == 0) v = _mm_blend_epi16(v, NEG, 1);
      inA[p] = _mm_min_epi16(v, alive(eA, p));
      mtA[p] = p == 0 ? _mm_blend_epi16(NEG, _mm_setzero_si128(), 1) : NEG;
      capA[p] = alive(kA, p);
    }
    for (int p = 0; p < PB; ++p) {
      const __m128i j = _mm_add_epi16(iota, _mm_set1_epi16((int16_t)(8 * p)));
      inB[p] = _mm_min_epi16(_mm_add_epi16(_mm_mullo_epi16(j, GE), GO), alive(eB, p));
      mtB[p] = NEG;
      capB[p] = alive(kB, p);
    }
  }
  // Where a letter would meet itself the substitution score is NEG_SCORE.
  __m128i selfA[PA], selfB[PB];
  if constexpr (kSelf) {
    alignas(16) int16_t fa[8 * PA], fb[8 * PB];
    for (int j = 0; j < 8 * PA; ++j) fa[j] = c.forbidden == c.delta + 1 + j ? -32768 : 32767;
    for (int j = 0; j < 8 * PB; ++j) fb[j] = c.forbidden == c.delta - j ? -32768 : 32767;
    for (int p = 0; p < PA; ++p) selfA[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(fa + 8 * p));
    for (int p = 0; p < PB; ++p) selfB[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(fb + 8 * p));
  }

  uint64_t prev = below_bits<PA>(mtA, FLOOR) | below_bits<PB>(mtB, FLOOR) << kSideB;
  uint64_t edge = edge_bits(kA, kB);
  for (int32_t r = 1; r <= c.lenS; ++r) {
    // Match state: side A pairs the longer region's letters r - 1 + j with
    // the shorter one's r - 1, side B the longer's r - 1 with the shorter's
    // r + j.
    const __m128i la = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.L + r - 1));
    const __m128i lb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.S + r));
    const __m128i rowA = _mm_load_si128(reinterpret_cast<const __m128i*>(tA[c.S[r - 1]]));
    __m128i sa[2];
    sa[0] = _mm_shuffle_epi8(rowA, la);
    if constexpr (PA > 2)
      sa[1] = _mm_shuffle_epi8(
          rowA, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.L + r - 1 + 16)));
    const __m128i sb =
        _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(tB[c.L[r - 1]])), lb);
    __m128i mcA[PA], mcB[PB];
    for (int p = 0; p < PA; ++p) {
      const __m128i s16 = sa[p / 2];
      __m128i sigma = _mm_cvtepi8_epi16(p % 2 == 0 ? s16 : _mm_srli_si128(s16, 8));
      if constexpr (kSelf) sigma = _mm_min_epi16(sigma, selfA[p]);
      mcA[p] = _mm_min_epi16(_mm_adds_epi16(_mm_max_epi16(mtA[p], inA[p]), sigma), capA[p]);
    }
    for (int p = 0; p < PB; ++p) {
      __m128i sigma = _mm_cvtepi8_epi16(p == 0 ? sb : _mm_srli_si128(sb, 8));
      if constexpr (kSelf) sigma = _mm_min_epi16(sigma, selfB[p]);
      mcB[p] = _mm_min_epi16(_mm_adds_epi16(_mm_max_epi16(mtB[p], inB[p]), sigma), capB[p]);
    }

    // Trimming: a lane below the floor in this row and the previous one,
    // whose cell exists in this row, dies when every lane outside it is
    // dead. Rows that kill nothing (most) skip the update. Side A's lanes
    // are bits 0-15 of these words, side B's bits 16-31.
    const uint64_t now = below_bits<PA>(mcA, FLOOR) | below_bits<PB>(mcB, FLOOR) << kSideB;
    uint64_t exist = ~0ull;
    const int32_t cntA = c.lenL - r + 1, cntB = c.lenS - r;
    if (cntA < 32 || cntB < 16) {  // the last rows: cells beyond a region's end
      exist = (cntA >= 32 ? 0xFFFFFFFFull : (1ull << cntA) - 1) |
              (cntB >= 16 ? 0xFFFFull : (1ull << cntB) - 1) << kSideB;
    }
    const uint64_t below = now & prev & exist;
    prev = now;
    if (below & edge) {
      const uint64_t lowB = ~(below >> kSideB) & ((1ull << kB) - 1);
      kB = lowB ? 64 - __builtin_clzll(lowB) : 0;
      kA = 64 - __builtin_clzll((~below & ((1ull << kA) - 1)) | 1ull);  // the anchor stays
      edge = edge_bits(kA, kB);
      for (int p = 0; p < PA; ++p) {
        capA[p] = alive(kA, p);
        mcA[p] = _mm_min_epi16(mcA[p], capA[p]);
        mtA[p] = _mm_min_epi16(mtA[p], capA[p]);
        inA[p] = _mm_min_epi16(inA[p], capA[p]);
      }
      for (int p = 0; p < PB; ++p) {
        capB[p] = alive(kB, p);
        mcB[p] = _mm_min_epi16(mcB[p], capB[p]);
        mtB[p] = _mm_min_epi16(mtB[p], capB[p]);
        inB[p] = _mm_min_epi16(inB[p], capB[p]);
      }
      if (kB == 0 && kA == 1) return c.floor;
    }

    // Gap state. The anchor's predecessors are side B's lane 0 of the
    // previous row and side A's lane 1; side B's lane 0 has the anchor of
    // this row inside it.
    __m128i TA[PA], TB[PB];
    gap_entry<PA>(TA, mcA, mtA, inA, mtB[0], inB[0], NEG, GO, GE);
    gap_entry<PB>(TB, mcB, mtB, inB, mcA[0], TA[0], NEG, GO, GE);
    gap_run<PA>(TA, first, step);
    gap_run<PB>(TB, first, step);
    for (int p = 0; p < PA; ++p) {
      mtA[p] = mcA[p];
      inA[p] = _mm_min_epi16(TA[p], capA[p]);
    }
    for (int p = 0; p < PB; ++p) {
      mtB[p] = mcB[p];
      inB[p] = _mm_min_epi16(TB[p], capB[p]);
    }
  }

  alignas(16) int16_t m[8 * PA], g[8 * PA];
  for (int p = 0; p < PA; ++p) {
    _mm_store_si128(reinterpret_cast<__m128i*>(m + 8 * p), mtA[p]);
    _mm_store_si128(reinterpret_cast<__m128i*>(g + 8 * p), inA[p]);
  }
  const int32_t v = m[c.extra] > g[c.extra] ? m[c.extra] : g[c.extra];
  return v > -16384 ? v : NEG_SCORE + (v + 32768);  // back to NEG_SCORE + d
}

#undef GAPVEC_FN

}  // namespace

namespace {
template <bool kSelf>
__attribute__((target(GAPVEC_TARGET))) int32_t by_width(const GapCall& c) {
  const int rA = (c.extra + c.delta + 2 + 7) / 8;  // registers of side A
  if (c.delta + 1 > 8) {
    if (rA > 2) return rA > 3 ? lanes<4, 2, kSelf>(c) : lanes<3, 2, kSelf>(c);
    return rA > 1 ? lanes<2, 2, kSelf>(c) : lanes<1, 2, kSelf>(c);
  }
  if (rA > 2) return rA > 3 ? lanes<4, 1, kSelf>(c) : lanes<3, 1, kSelf>(c);
  return rA > 1 ? lanes<2, 1, kSelf>(c) : lanes<1, 1, kSelf>(c);
}
}  // namespace

__attribute__((target(GAPVEC_TARGET))) int32_t gap_lanes(const GapCall& c) {
  return c.forbidden >= 0 ? by_width<true>(c) : by_width<false>(c);
}

}  // namespace GAPVEC_NS
