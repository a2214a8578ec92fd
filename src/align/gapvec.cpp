// Choice of the gap-score kernel, its tables, and which calls it takes.
#include "align/gapvec.h"

#include <algorithm>
#include <cstring>

#include "align/extend.h"
#include "align/gapvec_lanes.h"
#include "core/params.h"

namespace {

// On the calls taken, real scores and the excess of a dead score over
// NEG_SCORE both stay below this in magnitude, so that each keeps to its
// own half of the 16-bit range.
constexpr int64_t kScoreRange = 16000;
// Longest region the padded letter copies hold, and their padding (a row
// loads 16 letters of the shorter region from at most one past its end, and
// 32 of the longer one from at most its shorter length on).
constexpr int32_t kMaxLetters = 2048;
constexpr int32_t kPad = 32;

struct State {
  GapKernel kernel = GapKernel::scalar;
  int32_t (*lanes)(const GapCall&) = nullptr;
  GapTables tables;
};

bool supported(GapKernel k) {
#if defined(__x86_64__) || defined(__i386__)
  if (k == GapKernel::avx2) return __builtin_cpu_supports("avx2");
  if (k == GapKernel::sse41) return __builtin_cpu_supports("sse4.1");
#endif
  return k == GapKernel::scalar;
}

void build_tables(GapTables* t) {
  int32_t** const sub = gp_substitution;
  t->usable = sub != nullptr;
  t->largest = 0;
  if (!sub) return;
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) {
      const int32_t v = sub[a][b];
      if (v != sub[a][b & 15] || v != sub[a & 15][b] || v < -127 || v > 127) t->usable = false;
      const int64_t size = v < 0 ? -(int64_t)v : v;
      t->largest = std::max(t->largest, (int32_t)std::min<int64_t>(size, 128));
      if (b < 16) t->row[a][b] = (int8_t)std::clamp(v, -128, 127);
      if (a < 16) t->col[b][a] = (int8_t)std::clamp(v, -128, 127);
    }
}

void install(State* s, GapKernel k) {
  s->kernel = k;
  s->lanes = nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (k == GapKernel::avx2) s->lanes = gapvec_avx2::gap_lanes;
  if (k == GapKernel::sse41) s->lanes = gapvec_sse41::gap_lanes;
#endif
  build_tables(&s->tables);
}

// Made on the first call: by then the options and the composition have
// fixed the scoring of the run.
State& state() {
  static State s = [] {
    State n;
    install(&n, supported(GapKernel::avx2)    ? GapKernel::avx2
                : supported(GapKernel::sse41) ? GapKernel::sse41
                                              : GapKernel::scalar);
    return n;
  }();
  return s;
}

}  // namespace

GapKernel gap_kernel() { return state().kernel; }

bool select_gap_kernel(GapKernel k) {
  if (!supported(k)) return false;
  install(&state(), k);
  return true;
}

namespace {

// The letters of one call, copied with their padding.
struct Letters {
  alignas(16) uint8_t L[kMaxLetters + kPad], S[kMaxLetters + kPad];
};

// Prepares c for the lanes, or false when the call does not fit them.
bool prepare(const State& s, const uint8_t* seq1, int32_t p1, int32_t len1, const uint8_t* seq2,
             int32_t p2, int32_t len2, int32_t bound, Letters* buf, GapCall* c) {
  if (!s.lanes || !s.tables.usable || len1 <= 0 || len2 <= 0) return false;
  const int32_t delta = gp_delta, go = gp_gap_open, ge = gp_gap_extend;
  const bool longer1 = len1 >= len2;
  const int32_t lenL = longer1 ? len1 : len2, lenS = longer1 ? len2 : len1;
  const int64_t extra = (int64_t)lenL - lenS;
  // The side below the anchor in at most 16 lanes, the side above it in 32.
  if (delta < 0 || delta + 1 > 16 || extra + delta + 2 > 32) return false;
  if (go > 0 || ge > 0 || lenL > kMaxLetters) return false;
  const int64_t width = extra + 2 * (int64_t)delta + 3;
  const int64_t m = std::max<int64_t>({s.tables.largest, -(int64_t)go, -(int64_t)ge});
  if (m * ((int64_t)len1 + len2 + width + 2) >= kScoreRange) return false;
  if (bound >= kScoreRange || bound <= -kScoreRange) return false;

  std::memcpy(buf->L, longer1 ? seq1 + p1 : seq2 + p2, (size_t)lenL);
  std::memset(buf->L + lenL, 0, kPad);
  std::memcpy(buf->S, longer1 ? seq2 + p2 : seq1 + p1, (size_t)lenS);
  std::memset(buf->S + lenS, 0, kPad);
  int32_t forbidden = -1;
  if (same_positions(seq1, seq2)) {
    // Cells with i1 - i2 = p2 - p1 pair a letter with itself: one column.
    const int64_t d = (int64_t)p2 - p1;
    const int64_t col = delta + 1 + (longer1 ? d : -d);
    if (col >= 0 && col < width) forbidden = (int32_t)col;
  }
  *c = GapCall{buf->L, buf->S, lenL, lenS, longer1, (int32_t)extra, delta, -bound, forbidden,
               go, ge, &s.tables};
  return true;
}

}  // namespace

bool vector_gap_score(const uint8_t* seq1, int32_t p1, int32_t len1, const uint8_t* seq2,
                      int32_t p2, int32_t len2, int32_t bound, int32_t* score) {
  const State& s = state();
  Letters buf;
  GapCall c;
  if (!prepare(s, seq1, p1, len1, seq2, p2, len2, bound, &buf, &c)) return false;
  *score = s.lanes(c);
  return true;
}

bool vector_gap_score_pair(const uint8_t* seq1, const uint8_t* seq2, const GapQuery* q,
                           int32_t* score) {
  const State& s = state();
#if defined(__x86_64__) || defined(__i386__)
  if (s.kernel != GapKernel::avx2) return false;
  Letters buf[2];
  GapCall c[2];
  for (int i = 0; i < 2; ++i) {
    if (!prepare(s, seq1, q[i].p1, q[i].len1, seq2, q[i].p2, q[i].len2, q[i].bound, &buf[i],
                 &c[i]))
      return false;
    if (c[i].forbidden >= 0 || c[i].delta + 1 > 8 || c[i].extra + c[i].delta + 2 > 16)
      return false;
  }
  gapvec_avx2::gap_lanes_pair(c, score);
  return true;
#else
  (void)s, (void)seq1, (void)seq2, (void)q, (void)score;
  return false;
#endif
}
