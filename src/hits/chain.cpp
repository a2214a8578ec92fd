// Chaining of one closed pending chain into scored alignments.
#include "hits/chain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "align/extend.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "hits/scan.h"
#include "seq/prepare.h"

namespace {

// The chain being walked, with the geometry of its tuples.
struct Walk {
  tuplelist* tl;
  const uint8_t* seq1;
  int32_t L1;
  const uint8_t* seq2;
  int32_t L2;
  Feature* f;
  int32_t off;
  TuplePool* pool;  // the scan's pool, or null for heap tuples
  // The walk often asks twice for the same gap (a look-ahead link from N to
  // K, then the link from N to its successor): the last results, keyed by
  // everything the banded score depends on within this chain.
  struct Memo {
    int32_t x, y, dx, dy, bound, value;
  };
  static constexpr int kMemo = 4;
  mutable Memo memo[kMemo] = {};
  mutable int memo_used = 0;
  mutable int memo_next = 0;

  int32_t xs(const tuple* t) const { return t->pos + off - t->diag - t->size; }
  int32_t xe(const tuple* t) const { return t->pos + off - t->diag; }
  int32_t ys(const tuple* t) const { return t->pos - t->size; }
  int32_t ye(const tuple* t) const { return t->pos; }
};

// Relaxed: the threshold is written and read here by one thread at a time
// (the chaining thread or the final pass); the scanner reads it after joins.
int32_t min_score(const Walk& w) { return w.f->min_score.load(std::memory_order_relaxed); }

int32_t score(const Walk& w, const tuple* t) {
  return ungapped_score(w.seq1, w.xs(t), w.seq2, w.ys(t), t->size);
}

bool near(const Walk& w, const tuple* a, const tuple* b) {
  return w.xs(b) - w.xe(a) <= gp_rho && w.ys(b) - w.ye(a) <= gp_rho;
}

int32_t link(const Walk& w, const tuple* a, const tuple* b, int32_t s) {
  const int32_t dx = w.xs(b) - w.xe(a);
  const int32_t dy = w.ys(b) - w.ye(a);
  if (dx < 0 || dy < 0)
    return std::min(dx, dy) * gp_max_cost + gp_gap_open + std::abs(dx - dy) * gp_gap_extend;
  const int32_t x = w.xe(a), y = w.ye(a), bound = s + gp_xdrop;
  for (int i = 0; i < w.memo_used; ++i) {
    const Walk::Memo& m = w.memo[i];
    if (m.x == x && m.y == y && m.dx == dx && m.dy == dy && m.bound == bound) return m.value;
  }
  const int32_t v = banded_gap_score(w.seq1, x, dx, w.seq2, y, dy, bound, w.f);
  w.memo[w.memo_next] = Walk::Memo{x, y, dx, dy, bound, v};
  w.memo_next = (w.memo_next + 1) % Walk::kMemo;
  if (w.memo_used < Walk::kMemo) w.memo_used += 1;
  return v;
}

void drop(const Walk& w, tuple* prev, tuple* first, tuple* last) {
  if (w.pool)
    PoolDeleteTuples(w.pool, w.tl, prev, first, last);
  else
    DeleteTuples(w.tl, prev, first, last);
}

// Extends the run first..last (prev: the tuple before it, or null) on both
// sides, tests it, and turns it into an alignment or frees it.
void finish_run(const Walk& w, tuple* prev, tuple* first, tuple* last, int32_t S) {
  const int32_t gdr = gp_delta_rho;
  const int32_t x0 = w.xs(first), y0 = w.ys(first);
  const int32_t x1 = w.xe(last), y1 = w.ye(last);
  const int32_t nL1 = std::min(gdr, x0);
  const int32_t nL2 = std::min(gdr, y0);
  const int32_t nR1 = std::min(gdr, std::max(0, w.L1 - x1));
  const int32_t nR2 = std::min(gdr, std::max(0, w.L2 - y1));
  const bool greedy_left = nL1 == gdr && nL2 == gdr;
  const bool greedy_right = nR1 == gdr && nR2 == gdr;

  int32_t lb = 0, xstart = x0, ystart = y0;
  if (greedy_left)
    left_greedy_extension_within(w.seq1, x0, nL1, w.seq2, y0, nL2, w.L2, gp_xdrop, &lb, &xstart,
                                 &ystart);
  else
    left_banded_extension(w.seq1, x0, nL1, w.seq2, y0, nL2, gp_xdrop, &lb, &xstart, &ystart, w.f);
  int32_t rb = 0, xend = x1, yend = y1;
  if (greedy_right)
    right_greedy_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend);
  else
    right_banded_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend, w.f);

  const int32_t E = S + lb + rb;
  CheckCountMA(w.f, E);
  if (E <= min_score(w)) {
    drop(w, prev, first, last);
    return;
  }
  // The box is measured with the letter at its exclusive end, except when
  // that end is the end of the chunk: there is no letter there.
  const double e1 = Entropy(w.seq1, xstart, std::min(xend + 1, w.L1) - xstart, 3);
  const bool complex_enough =
      e1 > gp_entropy && Entropy(w.seq2, ystart, std::min(yend + 1, w.L2) - ystart, 3) > gp_entropy;
  if (!complex_enough) {
    drop(w, prev, first, last);
    return;
  }
  if (greedy_left) {
    lb = 0, xstart = x0, ystart = y0;
    left_banded_extension(w.seq1, x0, nL1, w.seq2, y0, nL2, gp_xdrop, &lb, &xstart, &ystart, w.f);
  }
  if (greedy_right) {
    rb = 0, xend = x1, yend = y1;
    right_banded_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend, w.f);
  }
  if (w.pool)
    PoolCreateMA(w.pool, xstart, ystart, xend, yend, w.tl, prev, first, last, S + lb + rb, w.f);
  else
    CreateMA(xstart, ystart, xend, yend, w.tl, prev, first, last, S + lb + rb, w.f);
}

}  // namespace

void ExtendTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                     int32_t L2, Feature* f) {
  const Walk w{tl, seq1, L1, seq2, L2, f, f->diag_offset, ScanTuplePool(f)};
  tuple* F = tl->tuples;
  tuple* C = F;
  int32_t R = score(w, F);
  tuple* P = nullptr;
  int32_t RP = 0;
  tuple* N = C->next;
  while (N) {
    const int32_t sN = score(w, N);
    const int32_t L = link(w, C, N, sN);
    const int32_t T = L + sN + R;
    tuple* const K = N->next;

    if (T > std::max(sN, R)) {  // extend the run
      bool restart = false;
      tuple* before = N;
      for (tuple* k = N->next; k && near(w, C, k); before = k, k = k->next) {
        const int32_t sK = score(w, k);
        if (sK <= sN) continue;
        const int32_t G = link(w, C, k, sK) + sK;
        if (G > 0 && G > sK + L + sN + link(w, N, k, sK)) {
          ResolveOverlaps(w.off, C, k);
          drop(w, C, N, before);
          N = k;
          restart = true;
          break;
        }
      }
      if (restart) continue;
      ResolveOverlaps(w.off, C, N);
      P = C;
      RP = R;
      C = N;
      R = T;
      N = N->next;
      continue;
    }
    if (P && near(w, P, N)) {  // replace C by N
      const int32_t through = RP + sN + link(w, P, N, sN);
      if (through >= std::max(sN, R)) {
        ResolveOverlaps(w.off, P, N);
        drop(w, P, C, C);
        C = N;
        R = through;
        N = N->next;
        continue;
      }
    }
    if (K && near(w, C, K)) {  // skip N
      const int32_t sK = score(w, K);
      const int32_t through = sK + R + link(w, C, K, sN);
      if (through >= std::max(R, sK)) {
        ResolveOverlaps(w.off, C, K);
        drop(w, C, N, N);
        P = C;
        RP = R;
        C = K;
        R = through;
        N = K->next;
        continue;
      }
    }
    if (R <= sN) {  // close the run, start a new one at N
      if (R > min_score(w))
        finish_run(w, nullptr, F, C, R);
      else
        drop(w, nullptr, F, C);
      F = C = N;
      P = nullptr;
      R = sN;
      N = K;
      continue;
    }
    if (sN <= min_score(w)) {  // drop N
      drop(w, C, N, N);
      N = K;
      continue;
    }
    finish_run(w, C, N, N, sN);  // N alone is a candidate
    N = K;
  }
  finish_run(w, nullptr, F, C, R);
}

void ResolveOverlaps(int32_t off, tuple* a, tuple* b) {
  const Walk w{nullptr, nullptr, 0, nullptr, 0, nullptr, off, nullptr};
  if (w.xe(b) < w.xs(a) || w.ye(b) < w.ys(a)) {
    warning("negative tuple size in RESOLVE_OVERLAPS");
    PrintTuple(a);
    PrintTuple(b);
    flush_all();
    return;
  }
  if (w.xe(a) > w.xs(b) || w.ye(a) > w.ys(b)) {
    const int32_t ov = std::max(w.xe(a) - w.xs(b), w.ye(a) - w.ys(b));
    b->size = std::max(0, b->size - ov);
    a->size -= ov;
    a->pos -= ov;
    if (a->size < 0) {
      a->pos -= a->size;
      a->size = 0;
    }
  }
}

void CheckCountMA(Feature* f, int32_t score) {
  int b = 0;
  if (score > 0)
    while (b < 31 && ((int64_t)1 << b) <= score) ++b;
  f->MAcount[b] += 1;
  const int64_t limit = ((int64_t)1 << b) - 1;
  if (f->MAcount[b] > gp_nbO && f->min_score.load(std::memory_order_relaxed) < limit) {
    // The three lines go through the shared stderr helpers unserialised:
    // each line is written whole, and the two workers rarely meet here.
    std::fputs("\n", stderr);
    warning("-O limit reached => increasing score threshold");
    f->min_score.store((int32_t)limit, std::memory_order_relaxed);
    std::fprintf(stderr, "the score threshold is now = %ld\n", (long)limit);
  }
}
