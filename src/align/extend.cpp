// Ungapped scores, banded gap scores and the four x-drop extensions.
#include "align/extend.h"

#include <algorithm>
#include <cstdlib>

#include "align/gapvec.h"
#include "align/greedyvec.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"

namespace {

// The score matrix as one run of 32 x 32 cells when its rows lie one after
// the other (as int_directtable makes them), else null. Asked for at every
// call of the routines below, so the answer is kept per thread for the
// matrix last seen: a matrix's row pointers are set once, when it is made.
const int32_t* flat_matrix() {
  thread_local int32_t** seen = nullptr;
  thread_local const int32_t* flat = nullptr;
  int32_t** const sub = gp_substitution;
  if (sub == seen) return flat;
  flat = sub[0];
  for (int32_t a = 1; a < 32; ++a)
    if (sub[a] != sub[0] + 32 * a) flat = nullptr;
  seen = sub;
  return flat;
}

// Integers of buffer01 as InitFeature asks for them.
constexpr int64_t kBuffer01Ints = 4194304 + 1;

// Stored scores never go below NEG_SCORE, so that adding a cost (or another
// NEG_SCORE, at a same-position cell) to any of them cannot overflow.
inline int32_t add_floor(int32_t a, int64_t b) {
  const int64_t v = (int64_t)a + b;
  if (v < NEG_SCORE) return NEG_SCORE;
  if (v > INT32_MAX) return INT32_MAX;
  return (int32_t)v;
}

// When no score of a call can leave (-2^30, 2^30) by more than a cost, the
// sum of a stored score (never below NEG_SCORE) and a cost or NEG_SCORE
// stays inside 32 bits, and clamping at NEG_SCORE alone gives the same value
// as add_floor.
template <bool kNarrow>
inline int32_t add_cost(int32_t a, int32_t b) {
  if (kNarrow) return std::max(a + b, (int32_t)NEG_SCORE);
  return add_floor(a, b);
}

bool narrow_enough(int32_t len1, int32_t len2, int64_t width) {
  const int64_t m = std::max<int64_t>({(int64_t)gp_max_cost, std::abs((int64_t)gp_gap_open),
                                       std::abs((int64_t)gp_gap_extend)});
  return m * 2 * ((int64_t)len1 + len2 + width + 2) < ((int64_t)1 << 30);
}

// Four work rows of `stride` integers: buffer01, grown when it is too small
// (its rows are scratch: nothing is kept), unless the band is wider than a
// quarter of kBuffer01Ints; then an area of this call.
int32_t* band_rows(Feature* f, int64_t stride, int32_t** owned, const char* function) {
  const int64_t need = 4 * stride;
  *owned = nullptr;
  if (f && f->buffer01 && need <= kBuffer01Ints) {
    if (need > f->buffer01_ints) {
      const int64_t ints = std::min(kBuffer01Ints, std::max(need, 2 * f->buffer01_ints));
      std::free(f->buffer01);
      f->buffer01 = static_cast<int32_t*>(xmalloc((size_t)ints * sizeof(int32_t), "buffer01", function));
      f->buffer01_ints = ints;
    }
    return f->buffer01;
  }
  *owned = static_cast<int32_t*>(xmalloc((size_t)need * sizeof(int32_t), "buffer01", function));
  return *owned;
}

// One banded dynamic programme over the cells (i1, i2) of the regions that
// start at (x0, y0) and grow to the right (x0 + i1 - 1 is the i1-th letter) or
// to the left (x0 - i1).  `extra` widens the band above the anchor column to
// reach the end corner of a fixed region; `floor` is the trimming bound.
// With kGapScore the end corner value is returned (floor when the band dies);
// otherwise best, p1, p2 track the best cell and the return value is unused.
//
// A live column whose cell does not exist in the current or the previous row
// (one region is used up; only in the last delta + 1 rows) is never trimmed:
// no score says it is below the floor, and keeping it alive costs at most
// delta + 1 rows of extra cells, while collapsing the band there would throw
// away an end corner that is still reachable.
template <bool kLeft, bool kGapScore, bool kNarrow>
int32_t band_cells(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2, int32_t y0,
             int32_t len2, int32_t extra, int64_t floor, int32_t* best, int32_t* p1, int32_t* p2,
             Feature* f, const char* function) {
  const int32_t delta = gp_delta;
  const int32_t go = gp_gap_open;
  const int32_t ge = gp_gap_extend;
  int32_t** const sub = gp_substitution;
  const int32_t anchor = delta + 1;
  const int64_t width = (int64_t)extra + 2 * (int64_t)delta + 3;
  if (width > INT32_MAX / 8) fail_allocation("buffer01", function);
  const int32_t W = (int32_t)width;
  const int32_t lenS = std::min(len1, len2);
  const int32_t lenL = std::max(len1, len2);
  const bool longer1 = len1 >= len2;
  const bool same_buffer = same_positions(seq1, seq2);

  // Each row has one NEG_SCORE sentinel on either side of its W columns.
  const int64_t stride = (int64_t)W + 2;
  int32_t* owned;
  int32_t* buf = band_rows(f, stride, &owned, function);
  int32_t* mtP = buf + 1;
  int32_t* inP = buf + stride + 1;
  int32_t* mtC = buf + 2 * stride + 1;
  int32_t* inC = buf + 3 * stride + 1;
  for (int32_t* row : {mtP, inP, mtC, inC}) row[-1] = row[W] = NEG_SCORE;

  for (int32_t c = 0; c < W; ++c) {
    const int32_t D = c - anchor;
    const int32_t k = D >= 0 ? D : -D;
    const bool exists = D >= 0 ? D <= lenL : k <= lenS;
    if (D == 0) {
      mtP[c] = 0;
      inP[c] = NEG_SCORE;
    } else {
      mtP[c] = NEG_SCORE;
      inP[c] = exists ? add_floor(go, (int64_t)(k - 1) * ge) : NEG_SCORE;
    }
  }

  int32_t lo = 0;
  int32_t hi = W - 1;
  bool died = false;
  for (int32_t r = 1; r <= lenS; ++r) {
    // Columns whose cell exists in row r (a sub-range of those of row r - 1).
    const int32_t elo = anchor - std::min(anchor, lenS - r);
    const int32_t ehi = anchor + std::min(W - 1 - anchor, lenL - r);
    // Match state, in increasing column order.  Below the anchor the longer
    // region's letter is the same for the whole row and the shorter one's
    // moves back by one per column; from the anchor up it is the other way
    // round.  a and b are the letter indices of the cell in seq1 and seq2.
    auto match_cells = [&](int32_t c0, int32_t c1, int32_t a, int32_t da, int32_t b,
                           int32_t db) {
      // One of the two letters is the same for the whole stretch: its row
      // (or column) of the matrix is read once.  The stores into the rows
      // may alias the letters as far as the compiler knows, so the fixed
      // letter is taken into a local.
      if (same_buffer) {
        for (int32_t c = c0; c <= c1; ++c, a += da, b += db) {
          const int32_t sigma = a == b ? NEG_SCORE : sub[seq1[a]][seq2[b]];
          const int32_t v = add_cost<kNarrow>(std::max(mtP[c], inP[c]), sigma);
          mtC[c] = v;
          if (!kGapScore && v > *best) {
            *best = v;
            *p1 = kLeft ? a : a + 1;
            *p2 = kLeft ? b : b + 1;
          }
        }
        return;
      }
      if (da == 0) {
        const int32_t* const row = sub[seq1[a]];
        for (int32_t c = c0; c <= c1; ++c, b += db) {
          const int32_t v = add_cost<kNarrow>(std::max(mtP[c], inP[c]), row[seq2[b]]);
          mtC[c] = v;
          if (!kGapScore && v > *best) {
            *best = v;
            *p1 = kLeft ? a : a + 1;
            *p2 = kLeft ? b : b + 1;
          }
        }
      } else {
        const uint8_t l2 = seq2[b];
        for (int32_t c = c0; c <= c1; ++c, a += da) {
          const int32_t v = add_cost<kNarrow>(std::max(mtP[c], inP[c]), sub[seq1[a]][l2]);
          mtC[c] = v;
          if (!kGapScore && v > *best) {
            *best = v;
            *p1 = kLeft ? a : a + 1;
            *p2 = kLeft ? b : b + 1;
          }
        }
      }
    };
    // Letter index of the i-th letter from the anchor, and the step of the
    // index when the count grows by one.
    const int32_t step = kLeft ? -1 : 1;
    auto at1 = [&](int32_t i) { return kLeft ? x0 - i : x0 + i - 1; };
    auto at2 = [&](int32_t i) { return kLeft ? y0 - i : y0 + i - 1; };
    for (int32_t c = lo; c < std::min(elo, hi + 1); ++c) mtC[c] = inC[c] = NEG_SCORE;
    for (int32_t c = std::max(ehi + 1, lo); c <= hi; ++c) mtC[c] = inC[c] = NEG_SCORE;
    const int32_t cb = std::max(lo, elo);  // first existing column below the anchor
    if (cb < anchor) {
      const int32_t far = r + (anchor - cb);  // count of the shorter region at cb
      if (longer1)
        match_cells(cb, anchor - 1, at1(r), 0, at2(far), -step);
      else
        match_cells(cb, anchor - 1, at1(far), -step, at2(r), 0);
    }
    const int32_t ca = std::min(hi, ehi);  // last existing column from the anchor up
    if (longer1)
      match_cells(anchor, ca, at1(r), step, at2(r), 0);
    else
      match_cells(anchor, ca, at1(r), 0, at2(r), step);
    auto below = [&](int32_t c) {
      return c >= elo && c <= ehi && mtC[c] < floor && mtP[c] < floor;
    };
    auto kill = [&](int32_t c) { mtP[c] = inP[c] = mtC[c] = inC[c] = NEG_SCORE; };
    while (lo < anchor && below(lo)) kill(lo++);
    while (hi > anchor && below(hi)) kill(hi--);
    if (lo == anchor && hi == anchor) {
      died = true;
      break;
    }
    {
      const int32_t c = anchor;
      const int32_t G = std::max(inP[c - 1], inP[c + 1]);
      const int32_t H = std::max(mtP[c - 1], mtP[c + 1]);
      inC[c] = std::max(add_cost<kNarrow>(G, ge), add_cost<kNarrow>(H, go));
    }
    const int32_t up = std::min(hi, ehi), down = std::max(lo, elo);
    if constexpr (kNarrow) {
      // Without overflow, max and the clamp commute with adding a cost, so
      // the terms that do not come from the same row are gathered first (no
      // dependence between columns) and only the gap running along the row
      // is carried from column to column.
      for (int32_t c = anchor + 1; c <= up; ++c)
        inC[c] = std::max(std::max(inP[c + 1] + ge, (int32_t)NEG_SCORE),
                          std::max(mtC[c - 1], mtP[c + 1]) + go);
      for (int32_t c = anchor + 1; c <= up; ++c) inC[c] = std::max(inC[c], inC[c - 1] + ge);
      for (int32_t c = down; c <= anchor - 1; ++c)
        inC[c] = std::max(std::max(inP[c - 1] + ge, (int32_t)NEG_SCORE),
                          std::max(mtC[c + 1], mtP[c - 1]) + go);
      for (int32_t c = anchor - 1; c >= down; --c) inC[c] = std::max(inC[c], inC[c + 1] + ge);
    } else {
      for (int32_t c = anchor + 1; c <= up; ++c) {
        const int32_t G = std::max(inC[c - 1], inP[c + 1]);
        const int32_t H = std::max(mtC[c - 1], mtP[c + 1]);
        inC[c] = std::max(add_cost<kNarrow>(G, ge), add_cost<kNarrow>(H, go));
      }
      for (int32_t c = anchor - 1; c >= down; --c) {
        const int32_t G = std::max(inC[c + 1], inP[c - 1]);
        const int32_t H = std::max(mtC[c + 1], mtP[c - 1]);
        inC[c] = std::max(add_cost<kNarrow>(G, ge), add_cost<kNarrow>(H, go));
      }
    }
    std::swap(mtP, mtC);
    std::swap(inP, inC);
  }

  int32_t result = 0;
  if (kGapScore) {
    const int32_t end = anchor + extra;
    result = died ? (int32_t)floor : std::max(mtP[end], inP[end]);
  }
  std::free(owned);
  return result;
}

template <bool kLeft, bool kGapScore>
int32_t band(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2, int32_t y0,
             int32_t len2, int32_t extra, int64_t floor, int32_t* best, int32_t* p1, int32_t* p2,
             Feature* f, const char* function) {
  if (narrow_enough(len1, len2, (int64_t)extra + 2 * (int64_t)gp_delta + 3))
    return band_cells<kLeft, kGapScore, true>(seq1, x0, len1, seq2, y0, len2, extra, floor, best,
                                              p1, p2, f, function);
  return band_cells<kLeft, kGapScore, false>(seq1, x0, len1, seq2, y0, len2, extra, floor, best,
                                             p1, p2, f, function);
}

}  // namespace

int32_t ungapped_score(const uint8_t* seq1, int32_t p1, const uint8_t* seq2, int32_t p2,
                       int32_t n) {
  int32_t** const sub = gp_substitution;
  int32_t s = 0;
  if (const int32_t* const flat = flat_matrix()) {
    for (int32_t k = 0; k < n; ++k) s += flat[((uint32_t)seq2[p2 + k] << 5) | seq1[p1 + k]];
    return s;
  }
  for (int32_t k = 0; k < n; ++k) s += sub[seq2[p2 + k]][seq1[p1 + k]];
  return s;
}

int32_t banded_gap_score(const uint8_t* seq1, int32_t p1, int32_t len1, const uint8_t* seq2,
                         int32_t p2, int32_t len2, int32_t bound, Feature* f) {
  if (len1 < 0 || len2 < 0) return NEG_SCORE;
  if (len1 == 0 && len2 == 0) return 0;
  if (len1 == 0 || len2 == 0)
    return add_floor(gp_gap_open, (int64_t)(std::max(len1, len2) - 1) * gp_gap_extend);
  int32_t v = 0;
  if (vector_gap_score(seq1, p1, len1, seq2, p2, len2, bound, &v)) return v;
  int32_t unused = 0;
  return band<false, true>(seq1, p1, len1, seq2, p2, len2, std::abs(len1 - len2),
                           -(int64_t)bound, &unused, &unused, &unused, f, "banded_gap_score()");
}

namespace {

// Greedy walk along diagonals 0, 1, -1, 2, -2, ... of the window.  To the
// right the letters of step i are seq1[x0 + i], seq2[y0 + k + i] from i = 0;
// to the left seq1[x0 - j], seq2[y0 - k - j] from j = 1, and a new diagonal
// starts one letter past the best cell.  The diagonals below the anchor read
// up to delta letters on the other side of y0: a walk ends where those would
// leave the chunk [0, L2).
template <bool kLeft>
void greedy(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2, int32_t y0,
            int32_t len2, int64_t L2, int32_t xdrop, int32_t* best, int32_t* px, int32_t* py) {
  const int32_t delta = gp_delta;
  const int64_t m = (int64_t)std::min(len1, len2) - delta;
  if (m <= 0) return;
  int32_t** const sub = gp_substitution;
  const int32_t* const flat = flat_matrix();
  const bool same_buffer = same_positions(seq1, seq2);
  const bool lanes = greedy_lanes_on();
  const int64_t top = greedy_lanes_top();
  int64_t b = *best;
  int64_t s = 0;
  int32_t k = 0, bd = 0;
  int64_t i0 = kLeft ? 1 : 0, ib = 0;
  // Where the walk on diagonal kk from step from would leave the chunk: y
  // moves one way only, so the letters inside it are one stretch, cut off at
  // its first step outside. On the diagonal where both sequences read the
  // same positions the walk ends at its first step, before any best.
  const auto walk_end = [&](int32_t kk, int64_t from) -> int64_t {
    if (!kLeft) {
      const int64_t ys = (int64_t)y0 + kk + from;
      if (same_buffer && (int64_t)x0 == (int64_t)y0 + kk) return from;
      return ys < 0 ? from : std::min(m, std::max(from, L2 == INT64_MAX ? m : L2 - y0 - kk));
    }
    const int64_t ys = (int64_t)y0 - kk - from;
    if (same_buffer && (int64_t)x0 == (int64_t)y0 - kk) return from;
    return ys >= L2 ? from : std::min(m, std::max(from, (int64_t)y0 - kk + 1));
  };
  // Away from the chunk's ends and the self diagonal every walk may take
  // its m steps.
  const bool plain = !same_buffer && (kLeft ? (int64_t)y0 + delta - 1 < L2 && (int64_t)y0 - delta + 1 >= m
                                            : L2 == INT64_MAX && (int64_t)y0 - delta >= 0);
  // An entry score below this falls under -xdrop at its first step.
  const int64_t hopeless = -(int64_t)xdrop - top;
  const auto next_diagonal = [](int32_t kk) { return kk > 0 ? -kk : 1 - kk; };
  const auto entry = [&](int32_t kk) {
    return (int64_t)gp_gap_open + b + (int64_t)gp_gap_extend * std::abs(kk - bd);
  };
  for (;;) {
    if (k != 0) s = entry(k);
    const int64_t iend = walk_end(k, i0);
    // The lanes take whole blocks of 16 steps while the letters allow; the
    // letter loops below take the rest from where they stop.
    int64_t i = i0;
    bool ended = false;
    if (iend - i0 >= 16) {
      const uint8_t* const a = seq1 + (kLeft ? (int64_t)x0 - i0 : (int64_t)x0 + i0);
      const uint8_t* const c = seq2 + (kLeft ? (int64_t)y0 - k - i0 : (int64_t)y0 + k + i0);
      GreedyLanesEnd e;
      if (greedy_lanes(GreedyLanes{a, c, kLeft, iend - i0, s, b, xdrop}, &e)) {
        if (e.best_at >= 0) {
          const int64_t at = i0 + e.best_at;
          b = e.best;
          *px = (int32_t)(kLeft ? (int64_t)x0 - at : (int64_t)x0 + at + 1);
          *py = (int32_t)(kLeft ? (int64_t)y0 - k - at : (int64_t)y0 + k + at + 1);
          bd = k;
          ib = at;
        }
        i = i0 + e.done;
        s = e.s;
        ended = e.ended;
      }
    }
    if (ended) {
      // i is the step that fell below the floor
    } else if (flat) {
      for (; i < iend; ++i) {
        const int64_t x = kLeft ? (int64_t)x0 - i : (int64_t)x0 + i;
        const int64_t y = kLeft ? (int64_t)y0 - k - i : (int64_t)y0 + k + i;
        s += flat[((uint32_t)seq1[x] << 5) | seq2[y]];
        if (s < -xdrop) break;
        if (s > b) {
          b = s;
          *px = (int32_t)(kLeft ? x : x + 1);
          *py = (int32_t)(kLeft ? y : y + 1);
          bd = k;
          ib = i;
        }
      }
    } else {
      for (; i < iend; ++i) {
        const int64_t x = kLeft ? (int64_t)x0 - i : (int64_t)x0 + i;
        const int64_t y = kLeft ? (int64_t)y0 - k - i : (int64_t)y0 + k + i;
        s += sub[seq1[x]][seq2[y]];
        if (s < -xdrop) break;
        if (s > b) {
          b = s;
          *px = (int32_t)(kLeft ? x : x + 1);
          *py = (int32_t)(kLeft ? y : y + 1);
          bd = k;
          ib = i;
        }
      }
    }
    if (i >= m) break;
    k = next_diagonal(k);
    if (k > delta) break;
    i0 = kLeft ? ib + 1 : ib;
    // The next diagonals start at the same step from the same best: those
    // whose walks provably change nothing are passed over together. A walk
    // whose first step cannot reach -xdrop ends there, before any best; the
    // others are scored on the lanes, up to the first that may matter.
    if (!lanes) continue;
    int32_t ks[16];
    int64_t ss[16];
    int n = 0;
    int32_t open = k;  // the first diagonal neither passed over nor scored
    for (; open <= delta; open = next_diagonal(open)) {
      const int64_t e = entry(open);
      const int64_t end = plain ? m : walk_end(open, i0);
      if (e < hopeless && end > i0) continue;
      if (n == 16 || end - i0 < 16) break;
      ks[n] = open;
      ss[n++] = e;
    }
    if (n > 0) {
      const int64_t at1 = kLeft ? (int64_t)x0 - i0 : (int64_t)x0 + i0;
      const int64_t at2 = kLeft ? (int64_t)y0 - i0 : (int64_t)y0 + i0;
      const int q = greedy_lanes_quiet(GreedyFan{seq1 + at1, seq2, at2, kLeft, ks, ss, n, b, xdrop});
      if (q < n) open = ks[q];
    } else if (open == k) {
      continue;
    }
    k = open;
    if (k > delta) break;
  }
  *best = (int32_t)b;
}

}  // namespace

void right_greedy_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                            int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                            int32_t* xend, int32_t* yend) {
  // Reads stay below y0 + len2; seq2 is the start of its chunk.
  greedy<false>(seq1, x0, len1, seq2, y0, len2, INT64_MAX, xdrop, best, xend, yend);
}

void left_greedy_extension_within(const uint8_t* seq1, int32_t x0, int32_t len1,
                                  const uint8_t* seq2, int32_t y0, int32_t len2, int32_t L2,
                                  int32_t xdrop, int32_t* best, int32_t* xstart,
                                  int32_t* ystart) {
  greedy<true>(seq1, x0, len1, seq2, y0, len2, L2, xdrop, best, xstart, ystart);
}

void left_greedy_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                           int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                           int32_t* xstart, int32_t* ystart) {
  greedy<true>(seq1, x0, len1, seq2, y0, len2, INT64_MAX, xdrop, best, xstart, ystart);
}

void right_banded_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                            int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                            int32_t* xend, int32_t* yend, Feature* f) {
  if (len1 <= 0 || len2 <= 0) return;
  band<false, false>(seq1, x0, len1, seq2, y0, len2, 0, -(int64_t)xdrop, best, xend, yend, f,
                     "right_banded_extension()");
}

void left_banded_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                           int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                           int32_t* xstart, int32_t* ystart, Feature* f) {
  if (len1 <= 0 || len2 <= 0) return;
  band<true, false>(seq1, x0, len1, seq2, y0, len2, 0, -(int64_t)xdrop, best, xstart, ystart, f,
                    "left_banded_extension()");
}
