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

#ifdef GAPVEC_WIDE
// Two calls at once, one in each 128-bit half of 256-bit registers: every
// operation of the programme above stays inside its half, so each half runs
// exactly the steps of its call (side A in two registers, side B in one;
// a call of one register above the anchor keeps the second one dead). A
// row is bound by the path from the row before, not by the operations, so
// the second call comes nearly for free. A call whose rows are over, or
// whose band died, keeps its result; its half runs on over its last letters
// until the other one ends.
struct Half {
  int32_t kA, kB;
  bool done;
  int32_t result;
};

// The outermost live lanes of both calls, in the pair's bit layout; none
// for a call that is over.
GAPVEC_FN uint64_t pair_edge(const Half* hs) {
  uint64_t e = 0;
  for (int h = 0; h < 2; ++h) {
    if (hs[h].done) continue;
    const uint64_t b = edge_bits(hs[h].kA, hs[h].kB);
    e |= ((b & 0xFFFF) | (b >> kSideB & 0xFF) << 32) << (16 * h);
  }
  return e;
}

GAPVEC_FN __m256i halves(__m128i hi, __m128i lo) { return _mm256_set_m128i(hi, lo); }

GAPVEC_FN __m256i alive2(int k0, int k1, int p) { return halves(alive(k1, p), alive(k0, p)); }

// Side A's and side B's bits of one call from the comparison masks of both.
GAPVEC_FN uint64_t half_bits(uint32_t a, uint32_t b, int h) {
  return (uint64_t)((a >> (16 * h)) & 0xFFFF) | (uint64_t)((b >> (16 * h)) & 0xFF) << kSideB;
}

GAPVEC_FN void masks(const __m256i* A, __m256i B, __m256i floor, uint32_t* a, uint32_t* b) {
  *a = (uint32_t)_mm256_movemask_epi8(
      _mm256_packs_epi16(_mm256_cmpgt_epi16(floor, A[0]), _mm256_cmpgt_epi16(floor, A[1])));
  *b = (uint32_t)_mm256_movemask_epi8(
      _mm256_packs_epi16(_mm256_cmpgt_epi16(floor, B), _mm256_setzero_si256()));
}

// Lane `extra` of half h's side A, its score at the end of its rows.
GAPVEC_FN int32_t corner(const __m256i* mt, const __m256i* in, int h, int32_t extra) {
  alignas(32) int16_t m[32], g[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(m), mt[0]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(m + 16), mt[1]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(g), in[0]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(g + 16), in[1]);
  const int at = 16 * (extra / 8) + 8 * h + extra % 8;
  const int32_t v = m[at] > g[at] ? m[at] : g[at];
  return v > -16384 ? v : NEG_SCORE + (v + 32768);
}

__attribute__((target(GAPVEC_TARGET))) void pair_lanes(const GapCall* const cs, int32_t* out) {
  const GapCall& c0 = cs[0];
  const __m256i NEG = _mm256_set1_epi16(-32768);
  const __m256i GO = _mm256_set1_epi16((int16_t)c0.go), GE = _mm256_set1_epi16((int16_t)c0.ge);
  const __m256i FLOOR = halves(_mm_set1_epi16((int16_t)cs[1].floor), _mm_set1_epi16((int16_t)c0.floor));
  __m256i first[3], step[4];
  for (int s = 0; s < 4; ++s) {
    const __m128i st = _mm_set1_epi16((int16_t)std::max(-32768, (1 << s) * c0.ge));
    step[s] = halves(st, st);
    if (s < 3) {
      const __m128i f = _mm_min_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - (1 << s))), st);
      first[s] = halves(f, f);
    }
  }
  Half hs[2];
  __m256i mtA[2], inA[2], mtB, inB, capA[2], capB;
  {
    __m128i m[2][3], g[2][3];
    for (int h = 0; h < 2; ++h) {
      const GapCall& c = cs[h];
      const int nA = c.extra + c.delta + 2, nB = c.delta + 1;
      const int eA = nA < c.lenL + 1 ? nA : c.lenL + 1, eB = nB < c.lenS ? nB : c.lenS;
      const __m128i iota = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
      const __m128i ge = _mm_set1_epi16((int16_t)c.ge);
      for (int p = 0; p < 2; ++p) {
        const __m128i j = _mm_add_epi16(iota, _mm_set1_epi16((int16_t)(8 * p)));
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(j, ge), _mm_set1_epi16((int16_t)(c.go - c.ge)));
        if (p == 0) v = _mm_blend_epi16(v, _mm_set1_epi16(-32768), 1);
        g[h][p] = _mm_min_epi16(v, alive(eA, p));
        m[h][p] = p == 0 ? _mm_blend_epi16(_mm_set1_epi16(-32768), _mm_setzero_si128(), 1)
                         : _mm_set1_epi16(-32768);
      }
      g[h][2] = _mm_min_epi16(_mm_add_epi16(_mm_mullo_epi16(iota, ge), _mm_set1_epi16((int16_t)c.go)),
                              alive(eB, 0));
      m[h][2] = _mm_set1_epi16(-32768);
      hs[h] = Half{nA, nB, false, 0};
    }
    for (int p = 0; p < 2; ++p) {
      mtA[p] = halves(m[1][p], m[0][p]);
      inA[p] = halves(g[1][p], g[0][p]);
      capA[p] = alive2(hs[0].kA, hs[1].kA, p);
    }
    mtB = halves(m[1][2], m[0][2]);
    inB = halves(g[1][2], g[0][2]);
    capB = alive2(hs[0].kB, hs[1].kB, 0);
  }
  uint64_t prev, edge = pair_edge(hs);
  {
    uint32_t a, b;
    masks(mtA, mtB, FLOOR, &a, &b);
    prev = (uint64_t)a | (uint64_t)b << 32;
  }
  // Rows past this one have cells beyond the end of a region in some lane.
  const int32_t near_end = std::min(std::min(c0.lenL - 16, c0.lenS - 16),
                                    std::min(cs[1].lenL - 16, cs[1].lenS - 16)) + 1;
  const int32_t rows = std::max(c0.lenS, cs[1].lenS);
  for (int32_t r = 1; r <= rows; ++r) {
    // Letters: a call past its rows reads its last row's again.
    __m128i la[2], lb[2], ra[2], rb[2];
    for (int h = 0; h < 2; ++h) {
      const GapCall& c = cs[h];
      const int32_t q = r <= c.lenS ? r : c.lenS;
      const int8_t(*const tA)[16] = c.longer1 ? c.tables->col : c.tables->row;
      const int8_t(*const tB)[16] = c.longer1 ? c.tables->row : c.tables->col;
      la[h] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.L + q - 1));
      lb[h] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.S + q));
      ra[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(tA[c.S[q - 1]]));
      rb[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(tB[c.L[q - 1]]));
    }
    const __m256i sa = _mm256_shuffle_epi8(halves(ra[1], ra[0]), halves(la[1], la[0]));
    const __m256i sb = _mm256_shuffle_epi8(halves(rb[1], rb[0]), halves(lb[1], lb[0]));
    const __m256i sgnA = _mm256_cmpgt_epi8(_mm256_setzero_si256(), sa);
    const __m256i sgnB = _mm256_cmpgt_epi8(_mm256_setzero_si256(), sb);
    const __m256i sigA[2] = {_mm256_unpacklo_epi8(sa, sgnA), _mm256_unpackhi_epi8(sa, sgnA)};
    const __m256i sigB = _mm256_unpacklo_epi8(sb, sgnB);
    __m256i mcA[2], mcB;
    for (int p = 0; p < 2; ++p)
      mcA[p] = _mm256_min_epi16(_mm256_adds_epi16(_mm256_max_epi16(mtA[p], inA[p]), sigA[p]), capA[p]);
    mcB = _mm256_min_epi16(_mm256_adds_epi16(_mm256_max_epi16(mtB, inB), sigB), capB);

    // Both calls' bits in one word (call h's side A in bits 16h.., side B
    // in 32 + 16h..), so that the rows that trim nothing (most) take one
    // test for both.
    uint32_t ma, mb;
    masks(mcA, mcB, FLOOR, &ma, &mb);
    const uint64_t now = (uint64_t)ma | (uint64_t)mb << 32;
    uint64_t exist = ~0ull;
    if (r > near_end) {
      exist = 0;
      for (int h = 0; h < 2; ++h) {
        const int32_t cntA = cs[h].lenL - r + 1, cntB = cs[h].lenS - r;
        const uint64_t a = cntA >= 16 ? 0xFFFFull : cntA <= 0 ? 0 : (1ull << cntA) - 1;
        const uint64_t b = cntB >= 16 ? 0xFFFFull : cntB <= 0 ? 0 : (1ull << cntB) - 1;
        exist |= (a | b << 32) << (16 * h);
      }
    }
    const uint64_t below = now & prev & exist;
    prev = now;
    if (below & edge) {
      for (int h = 0; h < 2; ++h) {
        Half& s = hs[h];
        if (s.done) continue;
        const uint64_t bits = half_bits((uint32_t)below, (uint32_t)(below >> 32), h);
        if (!(bits & edge_bits(s.kA, s.kB))) continue;
        const uint64_t lowB = ~(bits >> kSideB) & ((1ull << s.kB) - 1);
        s.kB = lowB ? 64 - __builtin_clzll(lowB) : 0;
        s.kA = 64 - __builtin_clzll((~bits & ((1ull << s.kA) - 1)) | 1ull);
        if (s.kB == 0 && s.kA == 1) s.done = true, s.result = cs[h].floor;
      }
      edge = pair_edge(hs);
      for (int p = 0; p < 2; ++p) {
        capA[p] = alive2(hs[0].kA, hs[1].kA, p);
        mcA[p] = _mm256_min_epi16(mcA[p], capA[p]);
        mtA[p] = _mm256_min_epi16(mtA[p], capA[p]);
        inA[p] = _mm256_min_epi16(inA[p], capA[p]);
      }
      capB = alive2(hs[0].kB, hs[1].kB, 0);
      mcB = _mm256_min_epi16(mcB, capB);
      mtB = _mm256_min_epi16(mtB, capB);
      inB = _mm256_min_epi16(inB, capB);
      if (hs[0].done && hs[1].done) break;
    }

    // Gap state, as gap_entry and gap_run do within each half.
    __m256i TA[2], TB;
    {
      const __m256i inside0 = _mm256_slli_si256(mtB, 14);
      for (int p = 0; p < 2; ++p) {
        const __m256i inside = p == 0 ? inside0 : mcA[0];
        const __m256i up = _mm256_alignr_epi8(mcA[p], inside, 14);
        const __m256i om = _mm256_alignr_epi8(p == 0 ? mtA[1] : NEG, mtA[p], 2);
        __m256i oi = _mm256_alignr_epi8(p == 0 ? inA[1] : NEG, inA[p], 2);
        if (p == 0) oi = _mm256_max_epi16(oi, _mm256_blend_epi16(NEG, inB, 1));
        TA[p] = _mm256_max_epi16(_mm256_adds_epi16(oi, GE), _mm256_adds_epi16(_mm256_max_epi16(up, om), GO));
      }
      const __m256i up = _mm256_alignr_epi8(mcB, _mm256_slli_si256(mcA[0], 14), 14);
      const __m256i om = _mm256_alignr_epi8(NEG, mtB, 2);
      __m256i oi = _mm256_alignr_epi8(NEG, inB, 2);
      oi = _mm256_max_epi16(oi, _mm256_blend_epi16(NEG, TA[0], 1));
      TB = _mm256_max_epi16(_mm256_adds_epi16(oi, GE), _mm256_adds_epi16(_mm256_max_epi16(up, om), GO));
    }
    {
      __m256i s1 = _mm256_alignr_epi8(TA[1], TA[0], 14), s0 = _mm256_slli_si256(TA[0], 2);
      TA[0] = _mm256_max_epi16(TA[0], _mm256_adds_epi16(s0, first[0]));
      TA[1] = _mm256_max_epi16(TA[1], _mm256_adds_epi16(s1, step[0]));
      s1 = _mm256_alignr_epi8(TA[1], TA[0], 12), s0 = _mm256_slli_si256(TA[0], 4);
      TA[0] = _mm256_max_epi16(TA[0], _mm256_adds_epi16(s0, first[1]));
      TA[1] = _mm256_max_epi16(TA[1], _mm256_adds_epi16(s1, step[1]));
      s1 = _mm256_alignr_epi8(TA[1], TA[0], 8), s0 = _mm256_slli_si256(TA[0], 8);
      TA[0] = _mm256_max_epi16(TA[0], _mm256_adds_epi16(s0, first[2]));
      TA[1] = _mm256_max_epi16(TA[1], _mm256_adds_epi16(s1, step[2]));
      TA[1] = _mm256_max_epi16(TA[1], _mm256_adds_epi16(TA[0], step[3]));
      TB = _mm256_max_epi16(TB, _mm256_adds_epi16(_mm256_slli_si256(TB, 2), first[0]));
      TB = _mm256_max_epi16(TB, _mm256_adds_epi16(_mm256_slli_si256(TB, 4), first[1]));
      TB = _mm256_max_epi16(TB, _mm256_adds_epi16(_mm256_slli_si256(TB, 8), first[2]));
    }
    for (int p = 0; p < 2; ++p) {
      mtA[p] = mcA[p];
      inA[p] = _mm256_min_epi16(TA[p], capA[p]);
    }
    mtB = mcB;
    inB = _mm256_min_epi16(TB, capB);
    for (int h = 0; h < 2; ++h)
      if (!hs[h].done && r == cs[h].lenS) {
        hs[h].done = true;
        hs[h].result = corner(mtA, inA, h, cs[h].extra);
        edge = pair_edge(hs);
      }
    if (hs[0].done && hs[1].done) break;
  }
  out[0] = hs[0].result;
  out[1] = hs[1].result;
}
#endif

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

#ifdef GAPVEC_WIDE
__attribute__((target(GAPVEC_TARGET))) void gap_lanes_pair(const GapCall* c, int32_t* out) {
  pair_lanes(c, out);
}
#endif

}  // namespace GAPVEC_NS
