// Anti-diagonal lanes of the island alignment (AVX2, 8 cells a step). Cell
// (i, j) needs (i - 1, j) and (i, j - 1) of the anti-diagonal before and
// (i - 1, j - 1) of the one before that: along an anti-diagonal no cell needs
// another, so the row programme's selections run on 8 cells at once, with
// the same comparisons in the same order and so the same values and starts.
#include "stats/islands.h"

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Relaxed: set by tests between estimates, read at their start.
std::atomic<bool> g_use_vector{true};

// The row programme's dead state, scaled to 32 bits: live gap states are
// positive, and a dead one plus a gap cost stays far above INT32_MIN.
constexpr int32_t kDead = INT32_MIN / 4;

// Island updates in any order that keep, for each start, the row
// programme's peak: the highest score, and among its cells the first in row
// order (for one start, a smaller len1 is an earlier row).
void note(std::unordered_map<uint64_t, IslandPeak>* islands, uint64_t origin, int32_t h,
          int32_t len1, int32_t len2) {
  auto it = islands->try_emplace(origin, IslandPeak{-1, 0, 0}).first;
  IslandPeak& p = it->second;
  if (h > p.peak || (h == p.peak && (len1 < p.len1 || (len1 == p.len1 && len2 < p.len2)))) {
    p.peak = h;
    p.len1 = len1;
    p.len2 = len2;
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline __m256i load(const void* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void lanes(const int32_t score[4][4], int32_t go, int32_t ge,
                                           const std::vector<uint8_t>& a,
                                           const std::vector<uint8_t>& b, int32_t cutoff,
                                           std::unordered_map<uint64_t, IslandPeak>* islands) {
  const int32_t n1 = int32_t(a.size()), n2 = int32_t(b.size());
  const uint32_t stride = uint32_t(n2) + 1;
  constexpr int kPad = 16;
  // a by i - 1, b reversed so that b[j - 1] = br[n2 - t + i] grows with i
  // along anti-diagonal t = i + j; both padded for the last step's loads.
  std::vector<uint8_t> ap(size_t(n1) + kPad, 0), br(size_t(n2) + kPad, 0);
  std::copy(a.begin(), a.end(), ap.begin());
  for (int32_t k = 0; k < n2; ++k) br[size_t(k)] = b[size_t(n2 - 1 - k)];
  // Three anti-diagonals of H and its start, two of the gap state and its
  // start, by i; entry 0 is row 0 and entry t column 0 of anti-diagonal t.
  const size_t width = size_t(n1) + 1 + kPad;
  std::vector<int32_t> H[3], I[3];
  std::vector<uint32_t> OH[3], OI[3];
  for (int k = 0; k < 3; ++k) {
    H[k].assign(width, 0);
    I[k].assign(width, kDead);
    OH[k].assign(width, 0);
    OI[k].assign(width, 0);
  }
  alignas(32) int32_t table[16];
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) table[4 * x + y] = score[x][y];
  const __m256i tlo = _mm256_load_si256(reinterpret_cast<const __m256i*>(table));
  const __m256i thi = _mm256_load_si256(reinterpret_cast<const __m256i*>(table + 8));
  const __m256i GO = _mm256_set1_epi32(go), GE = _mm256_set1_epi32(ge);
  const __m256i DEAD = _mm256_set1_epi32(kDead), ZERO = _mm256_setzero_si256();
  const __m256i SEVEN = _mm256_set1_epi32(7);
  const __m256i CUT = _mm256_set1_epi32(cutoff - 1);
  const __m256i IOTA = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i STEP = _mm256_set1_epi32(int32_t(stride - 1));
  for (int32_t t = 2; t <= n1 + n2; ++t) {
    const int c = t % 3, p1 = (t + 2) % 3, p2 = (t + 1) % 3;
    const int32_t ilo = std::max(1, t - n2), ihi = std::min(n1, t - 1);
    int32_t* const Hc = H[c].data();
    int32_t* const Ic = I[c].data();
    uint32_t* const OHc = OH[c].data();
    uint32_t* const OIc = OI[c].data();
    const int32_t* const H1 = H[p1].data();
    const int32_t* const I1 = I[p1].data();
    const uint32_t* const OH1 = OH[p1].data();
    const uint32_t* const OI1 = OI[p1].data();
    const int32_t* const H2 = H[p2].data();
    const uint32_t* const OH2 = OH[p2].data();
    for (int32_t i = ilo; i <= ihi; i += 8) {
      const __m256i hU = load(H1 + i - 1), iU = load(I1 + i - 1);
      const __m256i ohU = load(OH1 + i - 1), oiU = load(OI1 + i - 1);
      const __m256i hL = load(H1 + i), iL = load(I1 + i);
      const __m256i ohL = load(OH1 + i), oiL = load(OI1 + i);
      const __m256i hD = load(H2 + i - 1), ohD = load(OH2 + i - 1);
      // The gap state: from above, then its gap run, from the left, then
      // its gap run, each taken only when strictly better.
      __m256i g = _mm256_blendv_epi8(DEAD, _mm256_add_epi32(hU, GO), _mm256_cmpgt_epi32(hU, ZERO));
      __m256i og = ohU;
      __m256i cand = _mm256_add_epi32(iU, GE);
      __m256i take = _mm256_cmpgt_epi32(cand, g);
      g = _mm256_blendv_epi8(g, cand, take);
      og = _mm256_blendv_epi8(og, oiU, take);
      cand = _mm256_blendv_epi8(DEAD, _mm256_add_epi32(hL, GO), _mm256_cmpgt_epi32(hL, ZERO));
      take = _mm256_cmpgt_epi32(cand, g);
      g = _mm256_blendv_epi8(g, cand, take);
      og = _mm256_blendv_epi8(og, ohL, take);
      cand = _mm256_add_epi32(iL, GE);
      take = _mm256_cmpgt_epi32(cand, g);
      g = _mm256_blendv_epi8(g, cand, take);
      og = _mm256_blendv_epi8(og, oiL, take);
      g = _mm256_blendv_epi8(DEAD, g, _mm256_cmpgt_epi32(g, ZERO));
      // The aligned pair: a[i - 1] against b[j - 1].
      const __m128i la = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ap.data() + i - 1));
      const __m128i lb =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(br.data() + (n2 - t + i)));
      const __m256i idx = _mm256_add_epi32(_mm256_slli_epi32(_mm256_cvtepu8_epi32(la), 2),
                                           _mm256_cvtepu8_epi32(lb));
      const __m256i sigma = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(tlo, idx),
                                               _mm256_permutevar8x32_epi32(thi, idx),
                                               _mm256_cmpgt_epi32(idx, SEVEN));
      const __m256i d = _mm256_add_epi32(hD, sigma);
      // Start of a new island here: i * stride + j = i * (stride - 1) + t.
      const __m256i iv = _mm256_add_epi32(_mm256_set1_epi32(i), IOTA);
      const __m256i here = _mm256_add_epi32(_mm256_mullo_epi32(iv, STEP), _mm256_set1_epi32(t));
      const __m256i od = _mm256_blendv_epi8(here, ohD, _mm256_cmpgt_epi32(hD, ZERO));
      const __m256i diag =
          _mm256_andnot_si256(_mm256_cmpgt_epi32(g, d), _mm256_cmpgt_epi32(d, ZERO));
      __m256i h = _mm256_blendv_epi8(g, d, diag);
      const __m256i oh = _mm256_blendv_epi8(og, od, diag);
      h = _mm256_max_epi32(h, ZERO);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Hc + i), h);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(OHc + i), oh);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Ic + i), g);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(OIc + i), og);
      uint32_t hits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(h, CUT))));
      if (ihi - i < 7) hits &= (1u << (ihi - i + 1)) - 1;
      while (hits) {
        const int k = __builtin_ctz(hits);
        hits &= hits - 1;
        const int32_t ci = i + k, cj = t - ci;
        const uint32_t o = OHc[ci];
        note(islands, o, Hc[ci], ci - int32_t(o / stride) + 1, cj - int32_t(o % stride) + 1);
      }
    }
    // The edges, after the stores of the last step that may reach them.
    Hc[0] = 0, Ic[0] = kDead, OHc[0] = 0, OIc[0] = 0;
    if (t <= n1) Hc[t] = 0, Ic[t] = kDead, OHc[t] = 0, OIc[t] = 0;
  }
}
#endif

}  // namespace

void UseVectorIslands(bool on) { g_use_vector.store(on, std::memory_order_relaxed); }
bool VectorIslandsInUse() { return g_use_vector.load(std::memory_order_relaxed); }

bool VectorIslands(const int32_t score[4][4], int32_t go, int32_t ge,
                   const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                   int64_t cutoff, std::unordered_map<uint64_t, IslandPeak>* islands) {
#if defined(__x86_64__) || defined(__i386__)
  if (!g_use_vector.load(std::memory_order_relaxed) || !__builtin_cpu_supports("avx2"))
    return false;
  const int64_t n1 = int64_t(a.size()), n2 = int64_t(b.size());
  if (n1 < 1 || n2 < 1 || (n1 + 1) * (n2 + 1) > int64_t(UINT32_MAX)) return false;
  for (uint8_t x : a)
    if (x > 3) return false;
  for (uint8_t y : b)
    if (y > 3) return false;
  // Every score, sum and dead state in 32 bits: no path reaches 2^28.
  int64_t m = std::max<int64_t>(std::abs(int64_t(go)), std::abs(int64_t(ge)));
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) m = std::max<int64_t>(m, std::abs(int64_t(score[x][y])));
  if (m * (n1 + n2 + 2) >= (int64_t(1) << 28)) return false;
  // No cell reaches a cut-off beyond that: none is counted.
  if (cutoff > (int64_t(1) << 28)) return true;
  lanes(score, go, ge, a, b, int32_t(std::max<int64_t>(cutoff, INT32_MIN / 2)), islands);
  return true;
#else
  (void)score, (void)go, (void)ge, (void)a, (void)b, (void)cutoff, (void)islands;
  return false;
#endif
}
