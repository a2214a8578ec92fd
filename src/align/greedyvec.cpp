// The greedy walk on vector lanes, its table and its choice.
#include "align/greedyvec.h"

#include <algorithm>

#include "core/params.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

struct State {
  bool on = false;
  bool narrow = false;  // every prefix sum of a block fits in a byte: two fan walks a register
  int32_t top = 0;
  alignas(16) int8_t table[16] = {};  // sigma(seq1 a, seq2 b) at (a & 3) << 2 | (b & 3)
};

bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The lanes look a pair up by the two low bits of each code: the matrix
// must score the lower-case codes of A, C, G, T as their upper-case ones.
void build(State* s, bool wanted, bool narrow) {
  s->on = false;
  s->narrow = false;
  int32_t** const sub = gp_substitution;
  if (!wanted || !sub || !has_avx2()) return;
  s->top = sub[0][0];
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) s->top = std::max(s->top, sub[a][b]);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) {
      const int32_t v = sub[a][b];
      if (v < -127 || v > 127) return;
      if (sub[a + 16][b] != v || sub[a][b + 16] != v || sub[a + 16][b + 16] != v) return;
      s->table[a << 2 | b] = (int8_t)v;
    }
  s->on = true;
  // 16 steps of at most 7 each way stay within (-128, 128).
  s->narrow = narrow;
  for (int8_t v : s->table) s->narrow = s->narrow && v >= -7 && v <= 7;
}

State& state() {
  static State s = [] {
    State n;
    build(&n, true, true);
    return n;
  }();
  return s;
}

#if defined(__x86_64__) || defined(__i386__)
// Lanes j < k of kFirst + 16 - k hold -1, the others 0.
alignas(32) constexpr int16_t kFirst[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, 0,  0,  0,  0,  0,  0,
                                             0,  0,  0,  0,  0,  0,  0,  0,  0,  0};

int16_t clamp16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }
int8_t clamp8(int64_t v) { return (int8_t)std::clamp<int64_t>(v, -128, 127); }

// Steps j of a block score s + q[j], q the prefix sums of its 16 pair
// scores (at most 16 * 127 in size, so the two bounds of the walk, clamped
// to 16 bits, compare with q as they compare unclamped). The walk takes the
// steps before the first with s + q[j] < -xdrop; among those, the last new
// best of the scalar walk is the first step that holds their maximum.
__attribute__((target("avx2"))) void walk(const GreedyLanes& w, const int8_t* table,
                                          GreedyLanesEnd* e) {
  const __m128i rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i three = _mm_set1_epi8(3), other = _mm_set1_epi8(12);
  const __m128i tab = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  // Byte pairs 14-15 of each half, to every lane of that half.
  const __m256i last = _mm256_set1_epi16(0x0F0E);
  const __m128i flip = _mm_set1_epi16(0x7FFF);
  int64_t done = 0, s = w.s, best = w.best;
  while (w.n - done >= 16) {
    __m128i va, vb;
    if (w.left) {
      va = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w.a - done - 15)), rev);
      vb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w.b - done - 15)), rev);
    } else {
      va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.a + done));
      vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.b + done));
    }
    if (!_mm_testz_si128(_mm_or_si128(va, vb), other)) break;  // not A, C, G, T: scalar
    const __m128i idx = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(va, three), 2),
                                     _mm_and_si128(vb, three));
    __m256i q = _mm256_cvtepi8_epi16(_mm_shuffle_epi8(tab, idx));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 2));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 4));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 8));
    const __m256i low = _mm256_shuffle_epi8(q, last);
    q = _mm256_add_epi16(q, _mm256_permute2x128_si256(low, low, 0x08));

    const __m256i td = _mm256_set1_epi16(clamp16(-(int64_t)w.xdrop - s));
    const __m256i tb = _mm256_set1_epi16(clamp16(best - s));
    const uint32_t drop = (uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi16(td, q));
    const int jend = drop ? __builtin_ctz(drop) >> 1 : 16;
    const uint32_t live = jend == 16 ? ~0u : (1u << (2 * jend)) - 1;
    if ((uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi16(q, tb)) & live) {
      const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirst + 16 - jend));
      const __m256i qm = _mm256_blendv_epi8(_mm256_set1_epi16(-32768), q, keep);
      // minpos finds the first lane of the least unsigned value: 0x7FFF - x
      // orders signed x the other way round.
      const uint32_t lo = (uint32_t)_mm_cvtsi128_si32(
          _mm_minpos_epu16(_mm_sub_epi16(flip, _mm256_castsi256_si128(qm))));
      const uint32_t hi = (uint32_t)_mm_cvtsi128_si32(
          _mm_minpos_epu16(_mm_sub_epi16(flip, _mm256_extracti128_si256(qm, 1))));
      const int32_t mlo = 0x7FFF - (int32_t)(lo & 0xFFFF), mhi = 0x7FFF - (int32_t)(hi & 0xFFFF);
      const bool high = mhi > mlo;
      best = s + (high ? mhi : mlo);
      e->best_at = done + (high ? 8 + (int)(hi >> 16) : (int)(lo >> 16));
    }
    if (drop) {
      e->done = done + jend;
      e->ended = true;
      e->best = best;
      return;
    }
    s += (int16_t)_mm256_extract_epi16(q, 15);
    done += 16;
  }
  e->done = done;
  e->s = s;
  e->best = best;
}

__attribute__((target("avx2"))) int quiet(const GreedyFan& f, const int8_t* table) {
  const __m128i rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i three = _mm_set1_epi8(3), other = _mm_set1_epi8(12);
  const __m128i tab = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  const __m256i last = _mm256_set1_epi16(0x0F0E);
  __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.left ? f.a - 15 : f.a));
  if (f.left) va = _mm_shuffle_epi8(va, rev);
  if (!_mm_testz_si128(va, other)) return 0;
  const __m128i ha = _mm_slli_epi16(_mm_and_si128(va, three), 2);
  uint32_t loud = 1u << f.n;  // a walk that may change something, or the end
  for (int d = 0; d < f.n; ++d) {
    __m128i vb;
    if (f.left)
      vb = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y - f.k[d] - 15))), rev);
    else
      vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y + f.k[d])));
    __m256i q = _mm256_cvtepi8_epi16(_mm_shuffle_epi8(tab, _mm_or_si128(ha, _mm_and_si128(vb, three))));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 2));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 4));
    q = _mm256_add_epi16(q, _mm256_slli_si256(q, 8));
    const __m256i low = _mm256_shuffle_epi8(q, last);
    q = _mm256_add_epi16(q, _mm256_permute2x128_si256(low, low, 0x08));
    const uint32_t drop = (uint32_t)_mm256_movemask_epi8(
        _mm256_cmpgt_epi16(_mm256_set1_epi16(clamp16(-(int64_t)f.xdrop - f.s[d])), q));
    const uint32_t up = (uint32_t)_mm256_movemask_epi8(
        _mm256_cmpgt_epi16(q, _mm256_set1_epi16(clamp16(f.best - f.s[d]))));
    // Steps before the first drop: a 1 below its lowest bit pair.
    const uint32_t before = (drop & (0u - drop)) - 1;
    const bool odd = !_mm_testz_si128(vb, other) || !drop || (up & before);
    loud |= (uint32_t)odd << d;
  }
  return __builtin_ctz(loud);
}

// The same on byte sums, for tables whose 16 prefix sums stay within
// (-128, 128): each half of a register holds one diagonal. A bound clamped
// to a byte compares with those sums as the bound itself does.
__attribute__((target("avx2"))) int quiet_narrow(const GreedyFan& f, const int8_t* table) {
  const __m128i rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i three = _mm_set1_epi8(3), other = _mm_set1_epi8(12);
  const __m256i tab = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.left ? f.a - 15 : f.a));
  if (f.left) va = _mm_shuffle_epi8(va, rev);
  if (!_mm_testz_si128(va, other)) return 0;
  const __m256i ha = _mm256_broadcastsi128_si256(_mm_slli_epi16(_mm_and_si128(va, three), 2));
  // The bounds of each walk as bytes, picked for the two halves by a
  // shuffle whose index moves on by two diagonals a turn.
  alignas(16) int8_t drop_at[16] = {}, up_at[16] = {};
  for (int d = 0; d < f.n; ++d) {
    drop_at[d] = clamp8(-(int64_t)f.xdrop - f.s[d]);
    up_at[d] = clamp8(f.best - f.s[d]);
  }
  if (f.n % 2) drop_at[f.n] = drop_at[f.n - 1], up_at[f.n] = up_at[f.n - 1];
  const __m256i drops_v =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(drop_at)));
  const __m256i ups_v =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(up_at)));
  __m256i pick = _mm256_set_m128i(_mm_set1_epi8(1), _mm_setzero_si128());
  uint32_t loud = 1u << f.n;  // a walk that may change something, or the end
  for (int d = 0; d < f.n; d += 2, pick = _mm256_add_epi8(pick, _mm256_set1_epi8(2))) {
    const int e = d + 1 < f.n ? d + 1 : d;  // an odd last diagonal fills both halves
    __m128i v0, v1;
    if (f.left) {
      v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y - f.k[d] - 15)));
      v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y - f.k[e] - 15)));
    } else {
      v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y + f.k[d])));
      v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.seq2 + (f.y + f.k[e])));
    }
    __m256i vb = _mm256_set_m128i(v1, v0);
    // Reversed in each half, for the left walks.
    if (f.left) vb = _mm256_shuffle_epi8(vb, _mm256_broadcastsi128_si256(rev));
    v0 = _mm256_castsi256_si128(vb), v1 = _mm256_extracti128_si256(vb, 1);
    __m256i q = _mm256_shuffle_epi8(tab, _mm256_or_si256(ha, _mm256_and_si256(vb, _mm256_set1_epi8(3))));
    q = _mm256_add_epi8(q, _mm256_slli_si256(q, 1));
    q = _mm256_add_epi8(q, _mm256_slli_si256(q, 2));
    q = _mm256_add_epi8(q, _mm256_slli_si256(q, 4));
    q = _mm256_add_epi8(q, _mm256_slli_si256(q, 8));
    const __m256i td = _mm256_shuffle_epi8(drops_v, pick);
    const __m256i tb = _mm256_shuffle_epi8(ups_v, pick);
    const uint32_t drops = (uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(td, q));
    const uint32_t ups = (uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(q, tb));
    for (int h = 0; h < (e == d ? 1 : 2); ++h) {
      const uint32_t drop = (drops >> (16 * h)) & 0xFFFF, up = (ups >> (16 * h)) & 0xFFFF;
      const uint32_t before = (drop & (0u - drop)) - 1;  // steps before the first drop
      const bool odd = !_mm_testz_si128(h ? v1 : v0, other) || !drop || (up & before);
      loud |= (uint32_t)odd << (d + h);
    }
    if (loud & ((2u << e) - 1)) break;  // later walks do not count
  }
  return __builtin_ctz(loud);
}
#endif

}  // namespace

int greedy_lanes_quiet(const GreedyFan& f) {
  const State& s = state();
  if (!s.on || f.n <= 0) return 0;
#if defined(__x86_64__) || defined(__i386__)
  return s.narrow ? quiet_narrow(f, s.table) : quiet(f, s.table);
#else
  return 0;
#endif
}

bool greedy_lanes(const GreedyLanes& w, GreedyLanesEnd* end) {
  const State& s = state();
  if (!s.on) return false;
#if defined(__x86_64__) || defined(__i386__)
  *end = GreedyLanesEnd{};
  walk(w, s.table, end);
  return true;
#else
  (void)w, (void)end;
  return false;
#endif
}

void use_greedy_lanes(bool on, bool narrow) { build(&state(), on, narrow); }

bool greedy_lanes_on() { return state().on; }

int32_t greedy_lanes_top() { return state().top; }
