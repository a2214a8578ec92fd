// Chaining of one closed pending chain into scored alignments.
#include "hits/chain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "align/extend.h"
#include "align/gapvec.h"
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
  int32_t off;
  int32_t floor;    // the threshold can be no lower than this while the events replay
  Feature* scratch; // lends its alignment buffer
  TuplePool* pool;  // the pool of the chain's tuples, or null for heap tuples
  ChainLog* log;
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

// False, changing nothing, when b ends before a starts.
bool resolve_overlaps(int32_t off, tuple* a, tuple* b) {
  const auto xs = [off](const tuple* t) { return t->pos + off - t->diag - t->size; };
  const auto xe = [off](const tuple* t) { return t->pos + off - t->diag; };
  const auto ys = [](const tuple* t) { return t->pos - t->size; };
  const auto ye = [](const tuple* t) { return t->pos; };
  if (xe(b) < xs(a) || ye(b) < ys(a)) return false;
  if (xe(a) > xs(b) || ye(a) > ys(b)) {
    const int32_t ov = std::max(xe(a) - xs(b), ye(a) - ys(b));
    b->size = std::max(0, b->size - ov);
    a->size -= ov;
    a->pos -= ov;
    if (a->size < 0) {
      a->pos -= a->size;
      a->size = 0;
    }
  }
  return true;
}

void print_overlap(const tuple* a, const tuple* b) {
  warning("negative tuple size in RESOLVE_OVERLAPS");
  PrintTuple(a);
  PrintTuple(b);
  flush_all();
}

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
  const int32_t v = banded_gap_score(w.seq1, x, dx, w.seq2, y, dy, bound, w.scratch);
  w.memo[w.memo_next] = Walk::Memo{x, y, dx, dy, bound, v};
  w.memo_next = (w.memo_next + 1) % Walk::kMemo;
  if (w.memo_used < Walk::kMemo) w.memo_used += 1;
  return v;
}

// The first link of a chain (its first two tuples), when it takes a banded
// score: the walk always asks for it first.
bool first_link(const Walk& w, const tuplelist* tl, GapQuery* q, int32_t* x, int32_t* y) {
  const tuple* a = tl->tuples;
  const tuple* b = a ? a->next : nullptr;
  if (!b) return false;
  const int32_t dx = w.xs(b) - w.xe(a), dy = w.ys(b) - w.ye(a);
  if (dx <= 0 || dy <= 0) return false;
  *x = w.xe(a), *y = w.ye(a);
  *q = GapQuery{*x, dx, *y, dy, score(w, b) + gp_xdrop};
  return true;
}

// The first link of the next chain with one on this thread, scored beside
// this chain's: keyed by everything the score depends on, so a walk that
// is not the one expected never takes it. The chains in between have no
// first link to ask for, and leave it alone.
struct NextLink {
  const uint8_t* seq1 = nullptr;
  const uint8_t* seq2 = nullptr;
  GapQuery q{};
  int32_t value = 0;
};
thread_local NextLink t_next;

// Enters this chain's first link in the memo: scored beside the first link
// of one of the next few chains when both fit the paired lanes (chains of
// chance hits hold one or two tuples, and the band of one link leaves most
// of the processor idle: each row waits for the one before), or left to the
// walk. The look-ahead stays within the chains whose tuples the batch has
// asked for already.
void pair_first_links(const Walk& w, const tuplelist* following) {
  GapQuery q[2];
  int32_t x, y, x2, y2;
  if (!first_link(w, w.tl, &q[0], &x, &y)) return;
  const NextLink& n = t_next;
  int32_t v[2];
  if (n.seq1 == w.seq1 && n.seq2 == w.seq2 && n.q == q[0]) {
    v[0] = n.value;
  } else {
    constexpr int kAhead = 3;
    const tuplelist* p = following;
    for (int i = 0; p && !first_link(w, p, &q[1], &x2, &y2); ++i, p = p->next)
      if (i + 1 == kAhead) return;
    if (!p) return;
    if (!vector_gap_score_pair(w.seq1, w.seq2, q, v)) return;
    t_next = NextLink{w.seq1, w.seq2, q[1], v[1]};
  }
  w.memo[0] = Walk::Memo{x, y, q[0].len1, q[0].len2, q[0].bound, v[0]};
  w.memo_used = 1;
  w.memo_next = 1;
}

// Gives up the run first..last of the chain (prev: the tuple before it).
void drop(const Walk& w, tuple* prev, tuple* first, tuple* last) {
  if (w.pool) {
    if (prev)
      prev->next = last->next;
    else
      w.tl->tuples = last->next;
    last->next = nullptr;
    ReleaseRun(&w.log->release, first, last);
  } else {
    DeleteTuples(w.tl, prev, first, last);
  }
}

// Detaches the run first..last as heap tuples for the commit.
tuple* keep(const Walk& w, tuple* prev, tuple* first, tuple* last) {
  if (w.pool) {
    tuple* copy = CopyRun(first, last, nullptr);
    drop(w, prev, first, last);
    return copy;
  }
  if (prev)
    prev->next = last->next;
  else
    w.tl->tuples = last->next;
  last->next = nullptr;
  return first;
}

// Two tuples linked one after the other; the warning of a tuple that ends
// before its predecessor starts waits in the log with copies of both.
void resolve(const Walk& w, tuple* a, tuple* b) {
  if (resolve_overlaps(w.off, a, b)) return;
  ChainEvent ev{};
  ev.kind = ChainEvent::kOverlap;
  ev.run = CopyRun(a, a, nullptr);
  ev.run->next = CopyRun(b, b, nullptr);
  w.log->codes.push_back(ChainLog::kFullEvent);
  w.log->events.push_back(ev);
}

// Extends the run first..last (prev: the tuple before it, or null) on both
// sides and scores it; gated runs count only when `gate` beats the
// threshold at their turn.  Everything a threshold of at least w.floor can
// accept is logged; the run leaves the chain either way.
void finish_run(const Walk& w, tuple* prev, tuple* first, tuple* last, int32_t S, bool gated,
                int32_t gate) {
  if (gated && gate <= w.floor) {
    drop(w, prev, first, last);
    return;
  }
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
    left_banded_extension(w.seq1, x0, nL1, w.seq2, y0, nL2, gp_xdrop, &lb, &xstart, &ystart,
                          w.scratch);
  int32_t rb = 0, xend = x1, yend = y1;
  if (greedy_right)
    right_greedy_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend);
  else
    right_banded_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend,
                           w.scratch);

  ChainEvent ev{};
  ev.kind = gated ? ChainEvent::kGatedRun : ChainEvent::kRun;
  ev.gate = gate;
  ev.E = S + lb + rb;
  // The box is measured with the letter at its exclusive end, except when
  // that end is the end of the chunk: there is no letter there.
  const bool complex_enough =
      ev.E > w.floor &&
      Entropy(w.seq1, xstart, std::min(xend + 1, w.L1) - xstart, 3) > gp_entropy &&
      Entropy(w.seq2, ystart, std::min(yend + 1, w.L2) - ystart, 3) > gp_entropy;
  if (complex_enough) {
    if (greedy_left) {
      lb = 0, xstart = x0, ystart = y0;
      left_banded_extension(w.seq1, x0, nL1, w.seq2, y0, nL2, gp_xdrop, &lb, &xstart, &ystart,
                            w.scratch);
    }
    if (greedy_right) {
      rb = 0, xend = x1, yend = y1;
      right_banded_extension(w.seq1, x1, nR1, w.seq2, y1, nR2, gp_xdrop, &rb, &xend, &yend,
                             w.scratch);
    }
    ev.passed = 1;
    ev.start1 = xstart, ev.start2 = ystart, ev.end1 = xend, ev.end2 = yend;
    ev.score = S + lb + rb;
    ev.run = keep(w, prev, first, last);
  } else {
    drop(w, prev, first, last);
    if (!gated) {
      w.log->codes.push_back((uint8_t)ScoreClass(ev.E));
      return;
    }
  }
  w.log->codes.push_back(ChainLog::kFullEvent);
  w.log->events.push_back(ev);
}

}  // namespace

// The walk never reads the threshold: where the chaining rule compares a
// score with it, the branches taken give up the same tuples, and only
// whether the run is scored, counted and kept differs; that is left to the
// commit through the gate of the event.
void WalkTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                   int32_t L2, int32_t off, int32_t floor, Feature* scratch, TuplePool* pool,
                   ChainLog* log, const tuplelist* following) {
  const Walk w{tl, seq1, L1, seq2, L2, off, floor, scratch, pool, log};
  pair_first_links(w, following);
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
          resolve(w, C, k);
          drop(w, C, N, before);
          N = k;
          restart = true;
          break;
        }
      }
      if (restart) continue;
      resolve(w, C, N);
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
        resolve(w, P, N);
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
        resolve(w, C, K);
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
      finish_run(w, nullptr, F, C, R, true, R);
      F = C = N;
      P = nullptr;
      R = sN;
      N = K;
      continue;
    }
    // N alone is a candidate when sN beats the threshold, else dropped.
    finish_run(w, C, N, N, sN, true, sN);
    N = K;
  }
  finish_run(w, nullptr, F, C, R, false, 0);
}

void PrefetchTupleList(const tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                       int32_t L2, int32_t off) {
  // Lines of 64 letters; addresses are kept inside the sequences.
  const auto line = [](const uint8_t* s, int32_t L, int64_t at) {
    if (L > 0) __builtin_prefetch(s + std::clamp<int64_t>(at, 0, L - 1));
  };
  // Most chains hold one or two tuples; the first few cover what the walk
  // reads at its start, later ones are fetched while it runs.
  int n = 0;
  for (const tuple* t = tl->tuples; t && n < 3; t = t->next, ++n) {
    const int64_t xs = (int64_t)t->pos + off - t->diag - t->size, xe = xs + t->size;
    const int64_t ys = (int64_t)t->pos - t->size, ye = t->pos;
    if (n == 0) {
      line(seq1, L1, xs - 64);
      line(seq2, L2, ys - 64);
    }
    for (int64_t x = xs; x < xe + 64; x += 64) line(seq1, L1, x);
    for (int64_t y = ys; y < ye + 64; y += 64) line(seq2, L2, y);
  }
}

// Replaying the events in order reproduces the chaining of every chain
// walked, one after the other, against the real threshold t, because t
// never falls below the floor of the walk: a gated run with gate <= t was
// neither scored nor counted then, and is skipped; otherwise gate > t >=
// floor, so the walk scored it: it is counted (which may raise t), and it is
// kept only when E > t, in which case E > floor as well and the walk also
// decided its complexity and its final box.
void CommitChainLog(ChainLog* log, Feature* f, int32_t chunk) {
  size_t next = 0;
  for (const uint8_t code : log->codes) {
    if (code != ChainLog::kFullEvent) {
      CheckCountClass(f, code);
      continue;
    }
    ChainEvent& ev = log->events[next++];
    if (ev.kind == ChainEvent::kOverlap) {
      print_overlap(ev.run, ev.run->next);
      FreeTuples(ev.run);
      continue;
    }
    // Relaxed: only this thread writes the threshold while it commits.
    if (ev.kind == ChainEvent::kGatedRun &&
        ev.gate <= f->min_score.load(std::memory_order_relaxed)) {
      FreeTuples(ev.run);
      continue;
    }
    CheckCountMA(f, ev.E);
    if (!ev.passed || ev.E <= f->min_score.load(std::memory_order_relaxed)) {
      FreeTuples(ev.run);
      continue;
    }
    MA* ma = CreateMAFromRun(ev.start1, ev.start2, ev.end1, ev.end2, ev.run, ev.score, f);
    ma->chunk = chunk;
  }
  log->codes.clear();
  log->events.clear();
}

void DiscardChainLog(ChainLog* log) {
  for (ChainEvent& ev : log->events) FreeTuples(ev.run);
  log->codes.clear();
  log->events.clear();
}

void ExtendTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                     int32_t L2, Feature* f) {
  ChainLog log;
  TuplePool* const pool = ScanTuplePool(f);
  WalkTupleList(tl, seq1, L1, seq2, L2, f->diag_offset,
                f->min_score.load(std::memory_order_relaxed), f, pool, &log);
  CommitChainLog(&log, f, f->subject_chunk);
  if (pool) ReleaseAll(&pool->returned, &log.release);
}

void ResolveOverlaps(int32_t off, tuple* a, tuple* b) {
  if (!resolve_overlaps(off, a, b)) print_overlap(a, b);
}

int32_t ScoreClass(int32_t score) {
  int32_t b = 0;
  if (score > 0)
    while (b < 31 && ((int64_t)1 << b) <= score) ++b;
  return b;
}

void CheckCountMA(Feature* f, int32_t score) { CheckCountClass(f, ScoreClass(score)); }

void CheckCountClass(Feature* f, int32_t b) {
  f->MAcount[b] += 1;
  const int64_t limit = ((int64_t)1 << b) - 1;
  if (f->MAcount[b] > gp_nbO && f->min_score.load(std::memory_order_relaxed) < limit) {
    f->min_score.store((int32_t)limit, std::memory_order_relaxed);
    const std::string now = "the score threshold is now = " + std::to_string(limit);
    HeldWarning w = warning_text("-O limit reached => increasing score threshold");
    w.block = "\n" + w.block + now + "\n";
    w.shown += " (" + now + ")";
    // Under -q the driver writes them in chunk order, whatever the schedule.
    if (gp_quiet)
      f->held_warnings.push_back(std::move(w));
    else
      write_warning(w);
  }
}
