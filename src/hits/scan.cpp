// Seed hit scanning: index sequence 1, scan sequence 2, build pending chains,
// hand the chains that can no longer grow to the chaining threads.
//
// Hand-over protocol.  Every 16384 positions the scanner itself decides
// which chains are closed (all tuples end before p - gp_delta_rho, p being
// the hand-over position, with the budget of five open chains), unlinks them
// from its pending list, clears every per-diagonal pointer that points at a
// tuple of theirs, and hands them over in batches.  So:
//  - the decision depends on p and on the chains' tuples alone, never on
//    when a batch is walked;
//  - a batch's walker touches only the batch's chains and its own log; the
//    scanner touches only open chains, and never follows a pointer into a
//    taken chain;
//  - the scanner alone commits the logs, in hand-over order (see
//    CommitChainLog for why that reproduces one chaining thread after the
//    other), and a batch's tuples return to the pool only once it is done.
// The score threshold the single-hit test reads is the one in force after
// every earlier batch was committed, as if each hand-over waited for the
// previous one.
#include "hits/scan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "align/traceback.h"
#include "core/budget.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "hits/chain.h"
#include "hits/diagstore.h"
#include "hits/handover.h"
#include "hits/records.h"
#include "hits/stream.h"
#include "hits/window.h"
#include "index/keygather.h"
#include "index/keylist.h"
#include "index/mirror.h"
#include "index/seeds.h"
#include "index/subject.h"

int32_t* gv_delta_shift = nullptr;

namespace {

constexpr int32_t kHandOver = 16384;
constexpr int32_t kDiagListMax = 65535;
// Occurrences whose diagonal windows are asked for ahead of their hits
// (16 left the scan about 3 % slower on the Klebsiella pair, 32 no faster).
constexpr int32_t kPrefetch = 24;

enum class Variant { kAssemble, kSelfReverse, kSelfForward };

// Scan-private state, reached from Feature::scan_state.
struct ScanState {
  // The diagonal slots, as slot codes (below) and pool ids: one of the two
  // stores, as `compact` says.
  DiagDirect direct;
  DiagCompact compact;
  bool compact_store = false;
  uint64_t slots = 0;
  uint64_t mask = 0;
  int32_t stale_margin = 0;  // G of the comment above kRangeMin
  int32_t* diag_used = nullptr;  // last_chunk_diag_used (Assemble only)
  int32_t diag_used_count = 0;
  SeedIndex index[KELP_MAX_SEEDS];  // of every seed (index/keylist)
  // Reverse strand reading the forward chunk's index (SharedKeyIndex): the
  // key map of every seed, else null.
  const KeyMirror* mirror = nullptr;
  // Sequences of the current sequence-2 chunk, for the chaining thread.
  const uint8_t* seq1 = nullptr;
  int32_t L1 = 0;
  const uint8_t* seq2 = nullptr;
  int32_t L2 = 0;
  // Threshold of the single-hit test, read after each join: the chaining
  // thread may raise it meanwhile, and reading it live would make the hits
  // kept depend on scheduling.
  int32_t single_hit_threshold = 0;
  // max(0, s) for the shifts s = -delta ... delta of the probe window.
  std::vector<int32_t> probe_lift;
  std::vector<uint32_t> probe_lift2;  // twice the above
  TuplePool pool;
  bool streamed = false;  // hits from the subject index (hits/stream)
  // Batches in flight, in hand-over order: from `inflight` to `unfinished`
  // done and their tuples given back, awaiting their commit; from
  // `unfinished` on not known to be done.
  ChainBatch* inflight = nullptr;
  ChainBatch* inflight_tail = nullptr;
  ChainBatch* unfinished = nullptr;
  int64_t unfinished_chains = 0;
  int64_t uncommitted_events = 0;
  bool turn = false;  // every earlier query chunk of this strand is committed
  // False while the subject is searched in slices and this is not the
  // chunk's last: the earlier chunks commit only after their last slice,
  // so waiting here for their turn would wait for ever.
  bool may_wait = true;
  std::vector<ChainBatch*> spare;
  int32_t handover_at = 0;  // position of the hand-over being cut
};

// A slot of the position table is 0 when no hit is recorded on its
// diagonal, else ((end + 1) << 1) | holds, where `holds` says that the
// pointer table names a tuple for the slot: most hits find no neighbour,
// and they then touch the pointer table only when it has to be cleared.
inline uint32_t slot_code(int32_t end, bool holds) {
  return (((uint32_t)end + 1u) << 1) | (uint32_t)holds;
}
// The recorded end, or -1; exact for every end up to INT32_MAX.
inline int32_t slot_end(uint32_t code) { return (int32_t)((code >> 1) - 1u); }
inline bool slot_holds(uint32_t code) { return code & 1u; }

template <class D> D& diag(ScanState* st);
template <> DiagDirect& diag<DiagDirect>(ScanState* st) { return st->direct; }
template <> DiagCompact& diag<DiagCompact>(ScanState* st) { return st->compact; }
template <class D> const D& diag(const ScanState* st) { return diag<D>(const_cast<ScanState*>(st)); }

ScanState* state_of(Feature* f) { return static_cast<ScanState*>(f->scan_state); }

int64_t wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts a span of processor time at the present.
void open_span(Feature* f) {
  f->clock_stamp = std::clock();
  f->wall_stamp = wall_now();
  f->wall_scan = 0;
  f->wall_align = 0;
}

// The time since the last lap belongs to the stage of `*wall`.
void lap(Feature* f, int64_t* wall) {
  const int64_t t = wall_now();
  *wall += t - f->wall_stamp;
  f->wall_stamp = t;
}

// Ends the span: its processor time goes to the scan and align stages in
// the proportions of their laps, and what no lap covered to `rest`.
void close_span(Feature* f, uint64_t* rest) {
  const std::clock_t t = std::clock();
  const uint64_t cpu = (uint64_t)(t - f->clock_stamp);
  f->clock_stamp = t;
  const int64_t tail = wall_now() - f->wall_stamp;
  const int64_t all = f->wall_scan + f->wall_align + tail;
  if (all > 0) {
    const uint64_t scan = (uint64_t)((long double)cpu * f->wall_scan / all);
    const uint64_t align = (uint64_t)((long double)cpu * f->wall_align / all);
    f->ticks_scan += scan;
    f->ticks_align += align;
    *rest += cpu - scan - align;
  } else {
    *rest += cpu;
  }
  f->wall_stamp += tail;
  f->wall_scan = 0;
  f->wall_align = 0;
}

// Slots whose recorded end is below h - G (G this margin) can no longer
// tell a later hit anything (see "Why that is one scan").
int32_t stale_margin() {
  int32_t longest = 0;
  for (int32_t s = 0; s < gp_seed_count; ++s) longest = std::max(longest, gp_seed_span[s]);
  return gp_rho + 2 * longest + 2;
}

bool compact_wanted(uint64_t slots);

// The test switch starts the compact store at a few entries and spill
// records, so that the short chunks of the test cases spill, sweep the
// spill table and make the store grow.
constexpr uint64_t kForcedFirstEntries = 16;
constexpr uint32_t kForcedFirstSpill = 8;

void init_store(ScanState* st) {
  if (st->compact_store)
    st->compact.Init(st->slots, gp_diag_store == 2 ? kForcedFirstEntries : 0,
                     gp_diag_store == 2 ? kForcedFirstSpill : 0);
  else
    st->direct.Init(st->slots);
}

void release_store(ScanState* st) {
  st->direct.Release();
  st->compact.Release();
}

}  // namespace

// The forward chunk's index, for both strands of the chunk. The mutex
// orders the build before every read of the arrays: they are written once,
// by the first worker that asks, and only read afterwards.
struct SharedKeyIndex {
  const uint8_t* letters = nullptr;
  int32_t L = 0;
  int32_t users = 0;  // scans that will still end with it
  std::mutex m;
  std::condition_variable cv;
  bool building = false, built = false;
  SeedIndex index[KELP_MAX_SEEDS];
  uint64_t removed = 0;  // keys trimmed, the same for either strand
  std::vector<KeyMirror> mirror;
};

SharedKeyIndex* NewSharedKeyIndex(const uint8_t* letters, int32_t L, int32_t users) {
  SharedKeyIndex* x = new SharedKeyIndex();
  x->letters = letters;
  x->L = L;
  x->users = users;
  x->mirror.resize((size_t)gp_seed_count);
  for (int32_t s = 0; s < gp_seed_count; ++s) MakeKeyMirror(s, &x->mirror[(size_t)s]);
  return x;
}

static void free_shared_arrays(SharedKeyIndex* x) { FreeSeedIndexes(x->index); }

void DeleteSharedKeyIndex(SharedKeyIndex* x) {
  if (!x) return;
  free_shared_arrays(x);
  delete x;
}

namespace {

// Takes the shared index into the scan, building it when no other worker
// has: the forward strand reads it as it is, the reverse strand through the
// key mirror.
void share_key_index(SharedKeyIndex* x, ScanState* st, Feature* f) {
  std::unique_lock<std::mutex> lock(x->m);
  if (!x->built && !x->building) {
    x->building = true;
    lock.unlock();
    Feature counts;
    // The other strand waits for this index: its share of the threads
    // builds it too.
    CreateSeedIndexes(x->letters, x->L, std::min(gp_threads, 2 * gp_scan_ranges), x->index,
                      &counts);
    lock.lock();
    x->removed = counts.keys_removed;
    x->built = true;
    x->cv.notify_all();
  }
  BudgetWait(x->cv, lock, [x] { return x->built; });
  std::copy(x->index, x->index + gp_seed_count, st->index);
  f->keys_removed += x->removed;
  if (f->strand == 1) st->mirror = x->mirror.data();
}

// With `stream`, the chunk's hits may come from the subject index instead
// (PrepareHitStream decides); true when they do, and no key index is built.
bool start_scan(Feature* f, const uint8_t* seq1, int32_t L1, int32_t offset,
                HitStream* stream = nullptr, int64_t subject_total = 0,
                const ScanCarry* carry = nullptr) {
  // The head node of an earlier scan of this worker is empty again: reuse it.
  if (!f->tl_head) f->tl_head = CreateTupleList();
  f->tl_head->next = nullptr;
  f->tl_tail = f->tl_head;
  f->diag_offset = offset;
  open_span(f);

  ScanState* st = new ScanState();
  f->scan_state = st;
  st->seq1 = seq1;
  st->L1 = L1;
  const bool streamed =
      stream && PrepareHitStream(seq1, L1, f->subject_index, subject_total, stream);
  st->streamed = streamed;
  // The chunk's trimming is the same against every slice: counted once.
  Feature later_slice;
  Feature* const counts = carry && carry->started ? &later_slice : f;
  if (streamed) counts->keys_removed += stream->removed;
  if (!streamed) {
    if (f->shared_keys) {
      share_key_index(f->shared_keys, st, counts);
    } else {
      // The range threads of this scan are idle until it starts: the seeds
      // are indexed on as many.
      CreateSeedIndexes(seq1, L1, f->scan_ranges, st->index, counts);
    }
  }
  if (carry) {
    // The batches an earlier slice left, all walked, commit first.
    st->inflight = carry->inflight;
    st->inflight_tail = carry->inflight_tail;
    st->uncommitted_events = carry->uncommitted_events;
    st->may_wait = carry->last;
  }
  const int64_t need = (int64_t)L1 + gp_rho + gp_delta + 16388 + 1;
  uint64_t slots = 1;
  while ((int64_t)slots <= need) slots <<= 1;
  st->slots = slots;
  st->mask = slots - 1;
  st->stale_margin = stale_margin();
  st->compact_store = gp_diag_store == 2 || (gp_diag_store == 0 && compact_wanted(slots));
  init_store(st);
  ChainPoolSetScratch(f);
  for (int32_t j = 0; j <= 2 * gp_delta; ++j) {
    st->probe_lift.push_back(std::max(0, j - gp_delta));
    st->probe_lift2.push_back(2u * (uint32_t)st->probe_lift.back());
  }
  // The compact store's window test reads lifts four at a time.
  st->probe_lift.resize((st->probe_lift.size() + 3) / 4 * 4, 0);
  close_span(f, &f->ticks_index);
  return streamed;
}

void settle(ScanState* st, Feature* f, bool all);

void end_scan(Feature* f, ScanCarry* carry = nullptr) {
  ScanState* st = state_of(f);
  settle(st, f, true);
  if (carry && !carry->last) {
    // Every batch is walked; those still awaiting the turn go on to the
    // next slice.
    carry->inflight = st->inflight;
    carry->inflight_tail = st->inflight_tail;
    carry->uncommitted_events = st->uncommitted_events;
    carry->started = true;
    st->inflight = st->inflight_tail = nullptr;
  } else {
    TurnPass(f->turn, f->query_chunk);
  }
  for (ChainBatch* b : st->spare) delete b;
  // The test switch shows that slots spilled, dead spilled slots were
  // dropped and the table grew: the cases that compare the stores would
  // prove little otherwise.
  if (gp_diag_store == 2)
    std::fprintf(stderr, "diagonal store: %llu spilled, %llu sweeps, %llu entries at most\n",
                 (unsigned long long)st->compact.spills, (unsigned long long)st->compact.sweeps,
                 (unsigned long long)st->compact.most);
  release_store(st);
  PoolDestroy(&st->pool);
  if (SharedKeyIndex* const x = f->shared_keys) {
    // Every scan of the chunk ends here, streamed or not: the last frees.
    std::lock_guard<std::mutex> guard(x->m);
    if (--x->users == 0) free_shared_arrays(x);
  } else {
    FreeSeedIndexes(st->index);
  }
  delete st;
  f->scan_state = nullptr;
}

inline void record_diag(ScanState* st, int32_t d) {
  if (st->diag_used && st->diag_used_count < kDiagListMax) st->diag_used[st->diag_used_count++] = d;
}

// Single-hit extension of an isolated hit; true when it was kept.
template <class D>
bool single_hit(ScanState* st, Feature* f, int32_t e, int32_t q, int32_t d) {
  int32_t** const sub = gp_substitution;
  const uint8_t* const seq1 = st->seq1;
  const uint8_t* const seq2 = st->seq2;
  const int32_t xdrop = gp_xdrop;
  f->single_hit_tests += 1;
  int32_t sc = 0, best = 0, r = e;
  if (e < st->L2 && q < st->L1) {
    for (int32_t i = 0;; ++i) {
      sc += sub[seq1[q + i]][seq2[e + i]];
      if (sc > best) {
        best = sc;
        r = e + i + 1;
      } else if (sc < -xdrop - best) {
        break;
      }
      if (e + i + 1 == st->L2 || q + i + 1 == st->L1) break;
    }
  }
  int32_t sc2 = 0, best2 = 0, l = e;
  for (int32_t i = 1;; ++i) {
    sc2 += sub[seq1[q - i]][seq2[e - i]];
    if (sc2 > best2) {
      best2 = sc2;
      l = e - i;
    } else if (sc2 < -xdrop - best2) {
      break;
    }
    if (q - i == 0 || e - i == 0) break;
  }
  if (best + best2 <= st->single_hit_threshold) return false;
  f->single_hit_extensions += 1;
  f->chains_built += 1;
  tuple* t = PoolCreateTuple(&st->pool, r, d, r - l);
  const DiagRef slot = diag<D>(st).Ref((uint64_t)d & st->mask);
  *slot.id = PoolTupleId(t);
  *slot.code = slot_code(r, true);
  PoolStartTupleList(&st->pool, f, t);
  record_diag(st, d);
  return true;
}

// A hit with no neighbour: its diagonal's slot records its end and names
// no tuple.
template <class D>
inline void record_alone(ScanState* st, D& tab, int32_t e, int32_t d) {
  const DiagRef sd = tab.Ref((uint64_t)d & st->mask);
  if (slot_holds(*sd.code)) *sd.id = 0;
  *sd.code = slot_code(e, false);
  record_diag(st, d);
}

// The rest of process_hit once its window may hold a neighbour (`maybe`),
// or with -c 1: the ordered probe, the link into the neighbour's chain or
// the single-hit test.  Out of line: most hits never come here.
template <Variant V, class D>
__attribute__((noinline)) void link_hit(ScanState* st, Feature* f, int32_t p, int32_t e,
                                        int32_t q, int32_t span, bool maybe) {
  const int32_t off = f->diag_offset;
  const int32_t d = off + e - q;
  const uint64_t mask = st->mask;
  D& tab = diag<D>(st);
  const int64_t lo = V == Variant::kSelfForward ? 0 : e;
  const int64_t hi = V == Variant::kSelfForward ? p : (int64_t)st->L1 + p;
  const int64_t recent2 = (int64_t)e - gp_rho;
  const int64_t recent1 = (int64_t)q - gp_rho;
  const int32_t probes = 2 * gp_delta + 1;
  int64_t N = -1;
  int32_t U = -1;
  for (int32_t i = 0; maybe && i < probes; ++i) {
    int64_t n = (int64_t)d + gv_delta_shift[i];
    if (i) n = std::clamp(n, lo, hi);
    const int32_t u = slot_end(tab.Code((uint64_t)n & mask));
    if (u >= 0 && u >= recent2 && (int64_t)u - n + off >= recent1) {
      N = n;
      U = u;
      break;
    }
  }

  if (N >= 0) {
    const DiagRef sN = tab.Ref((uint64_t)N & mask);
    tuple* t;
    if (slot_holds(*sN.code)) {
      t = PoolTupleAt(&st->pool, *sN.id);
    } else {
      t = PoolCreateTuple(&st->pool, U, (int32_t)N, gp_span_min);
      PoolStartTupleList(&st->pool, f, t);
      f->chains_built += 1;
      *sN.id = PoolTupleId(t);
      *sN.code |= 1u;
    }
    bool found = false, dropped = false;
    tuple* last = t;
    for (tuple* u = t; u; u = u->next) {
      last = u;
      if (u->diag == d && e - u->pos <= span + 1) {
        found = true;
        if (e - u->pos < 0) {
          dropped = true;
        } else {
          u->size += e - u->pos;
          u->pos = e;
        }
        break;
      }
    }
    if (dropped) return;
    const DiagRef sd = tab.Ref((uint64_t)d & mask);
    if (!found) {
      tuple* nt = PoolCreateTuple(&st->pool, e, d, span);
      last->next = nt;
      *sd.id = PoolTupleId(nt);
      *sd.code |= 1u;
    }
    *sd.code = slot_code(e, slot_holds(*sd.code));
    record_diag(st, d);
    return;
  }

  if (gp_hitcriterion == 1) {
    const int32_t u = slot_end(tab.Code((uint64_t)d & mask));
    const int64_t limit = V == Variant::kAssemble ? (int64_t)e - gp_rho : (int64_t)p - gp_rho;
    if ((u == -1 || u < limit) && single_hit<D>(st, f, e, q, d)) return;
  }
  record_alone<D>(st, tab, e, d);
}

// One occurrence q of a seed of `span` letters whose window ends at e.
template <Variant V, class D>
inline void process_hit(ScanState* st, Feature* f, int32_t p, int32_t e, int32_t q,
                        int32_t span) {
  const int32_t off = f->diag_offset;
  const int32_t d = off + e - q;
  const uint64_t mask = st->mask;
  D& tab = diag<D>(st);
  // Dropping slots that end below p - 1 - G is exact: every later hit is
  // at p or after, so such an end fails each test as 0 does; and a stale
  // slot's tuple is never reached again, since a hit that grows a tuple
  // ending at p - 1 or later finds that end recorded in its slot (ends lie
  // within a span of their hit).  -c 1's single-hit ends run ahead of the
  // scan: there a slot that names a tuple is kept.
  tab.Maintain((int64_t)p - 1 - st->stale_margin, gp_hitcriterion == 1);
  // Probes are computed wide and clamped into the range of diagonals that a
  // recent hit can have, so a large gp_delta cannot step outside the tables'
  // meaning (or overflow).
  const int64_t lo = V == Variant::kSelfForward ? 0 : e;
  const int64_t hi = V == Variant::kSelfForward ? p : (int64_t)st->L1 + p;
  const int64_t recent2 = (int64_t)e - gp_rho;
  const int32_t probes = 2 * gp_delta + 1;
  // Most hits have no neighbour.  When the whole window d - delta ... d +
  // delta lies inside the range (no clamping) and inside the table (no
  // wrap), test all its slots at once; the ordered probe, which picks the
  // first neighbour, then only runs when there is one.  For n = d + s,
  // u - n + off >= q - rho is u >= e - rho + s, and u >= e - rho is implied
  // when s > 0: so a slot holds a neighbour iff u >= 0 and
  // u - max(0, s) >= e - rho.  On the direct store, with e - rho >= 0,
  // that is code > 2 (e - rho + max(0, s)) + 1 (codes are 2 (u + 1) plus
  // the pointer bit), one unsigned compare a slot.
  bool maybe = true;
  const int64_t w0 = (int64_t)d - gp_delta;
  const uint64_t s0 = (uint64_t)w0 & mask;
  if (w0 >= lo && (int64_t)d + gp_delta <= hi && s0 + (uint64_t)(probes - 1) <= mask &&
      recent2 >= INT32_MIN) {
    if constexpr (std::is_same_v<D, DiagDirect>) {
      if (probes >= 4 && recent2 >= 0 && 2 * (recent2 + gp_delta) + 1 <= (int64_t)UINT32_MAX)
        maybe = WindowAbove(tab.pos + s0, probes, st->probe_lift2.data(),
                            (uint32_t)(2 * recent2 + 1));
      else
        maybe = tab.AnyRecent(s0, probes, st->probe_lift.data(), (int32_t)recent2);
    } else {
      maybe = tab.AnyRecent(s0, probes, st->probe_lift.data(), (int32_t)recent2);
    }
  }
  if (!maybe && gp_hitcriterion != 1) {
    record_alone<D>(st, tab, e, d);
    return;
  }
  link_hit<V, D>(st, f, p, e, q, span, maybe);
}

// Chains per batch: coarse enough that queueing costs nothing, fine enough
// that the batches of one hand-over spread over the chaining threads.
constexpr int32_t kBatchChains = 1024;
constexpr int32_t kInlineBatch = 32;
// Past this many chains not yet walked, the scanner walks batches itself:
// the chaining threads cannot keep up, and memory stays bounded.  Each
// range's tuple pool grows to its chains in flight: 2^16 holds a pool to a
// few MiB where 2^18 let it reach ~25, for about 1 % more processor time.
constexpr int64_t kMaxUnfinishedChains = 1 << 16;
// Past this many events awaiting an earlier query chunk, the scanner waits
// for it: the logs of a chunk that cannot commit yet stay bounded.
constexpr int64_t kMaxUncommittedEvents = 1 << 20;

ChainBatch* new_batch(ScanState* st, Feature* f) {
  ChainBatch* b;
  if (st->spare.empty()) {
    b = new ChainBatch();
  } else {
    b = st->spare.back();
    st->spare.pop_back();
    b->done.store(false, std::memory_order_relaxed);
  }
  b->chains = nullptr;
  b->count = 0;
  b->seq1 = st->seq1;
  b->L1 = st->L1;
  b->seq2 = st->seq2;
  b->L2 = st->L2;
  b->off = f->diag_offset;
  b->pool = &st->pool;
  b->subject_chunk = f->subject_chunk;
  // Relaxed: this thread alone writes the threshold (in its commits).
  b->floor = f->min_score.load(std::memory_order_relaxed);
  b->at = st->handover_at;
  b->next = nullptr;
  return b;
}

void submit(ScanState* st, ChainBatch* b) {
  if (st->inflight_tail)
    st->inflight_tail->next = b;
  else
    st->inflight = b;
  st->inflight_tail = b;
  if (!st->unfinished) st->unfinished = b;
  st->unfinished_chains += b->count;
  // A short chunk searched by its hits hands over a few chains at a time:
  // queueing them would cost more in waking threads than walking them here.
  if (st->streamed && b->count <= kInlineBatch)
    ChainBatchWalk(b);
  else
    ChainPoolSubmit(b);
}

// Collects chains into batches of kBatchChains, in list order.
struct Cutter {
  ScanState* st;
  Feature* f;
  ChainBatch* b = nullptr;
  tuplelist* last = nullptr;
  int32_t chains = 0;
  void add(tuplelist* node) {
    if (!b) b = new_batch(st, f);
    node->next = nullptr;
    if (last)
      last->next = node;
    else
      b->chains = node;
    last = node;
    if (node->tuples) b->count += 1;
    if (++chains == kBatchChains) flush();
  }
  void flush() {
    if (b) submit(st, b);
    b = nullptr;
    last = nullptr;
    chains = 0;
  }
};

// Gives back the tuples of the batches that are done and, holding the
// turn, commits them in order.  `all`: waits for every batch and the turn.
void settle(ScanState* st, Feature* f, bool all) {
  while (ChainBatch* b = st->unfinished) {
    if (!b->done.load(std::memory_order_acquire)) {
      if (!all && st->unfinished_chains <= kMaxUnfinishedChains) break;
      ChainPoolWait(b);
    }
    ReleaseAll(&st->pool.returned, &b->log.release);
    f->aligns_tested += (uint64_t)b->count;
    st->unfinished_chains -= b->count;
    st->uncommitted_events += (int64_t)b->log.codes.size();
    st->unfinished = b->next;
  }
  if (!st->turn) {
    if (st->may_wait && (all || st->uncommitted_events > kMaxUncommittedEvents))
      TurnWait(f->turn, f->query_chunk);
    st->turn = TurnHeld(f->turn, f->query_chunk);
  }
  if (st->turn) {
    while (st->inflight && st->inflight != st->unfinished) {
      ChainBatch* b = st->inflight;
      CommitChainLog(&b->log, f, b->subject_chunk);
      st->inflight = b->next;
      if (!st->inflight) st->inflight_tail = nullptr;
      st->spare.push_back(b);
    }
    st->uncommitted_events = 0;
  }
  PoolReclaim(&st->pool);
}

// The scan is the part of the run that cannot be shared out: a scanner
// keeps its work slot while the chaining keeps pace, and lets the threads
// waiting for a slot go first only once its chains not yet walked pile up.
constexpr int64_t kYieldChains = 4 * kBatchChains;

void yield_to_chaining(const ScanState* st) {
  if (st->unfinished_chains > kYieldChains) BudgetYield();
}

// Hands the chains closed at hand-over position s over, and clears the
// per-diagonal pointers into them.
// The slots that may name a tuple of a taken chain, cleared where they
// still do.  The slots of the tuples of consecutive chains lie far apart
// in the tables: each is asked for kAhead clears before it is read, so the
// misses overlap instead of following one another.  Nothing reads the
// tables between a chain's taking and its clear, and clearing one slot
// never changes whether another is cleared, so the order is free.
template <class D>
struct SlotClears {
  static constexpr uint32_t kAhead = 16;
  ScanState* st;
  struct Clear {
    uint64_t slot;
    uint32_t id;
  };
  Clear ring[kAhead] = {};
  uint32_t count = 0;
  void add(uint64_t slot, uint32_t id) {
    D& tab = diag<D>(st);
    tab.Prefetch(slot, slot, slot);
    if constexpr (std::is_same_v<D, DiagDirect>) __builtin_prefetch(&tab.ptr[slot], 1);
    Clear& c = ring[count % kAhead];
    if (count >= kAhead) clear(c);
    c = {slot, id};
    count += 1;
  }
  void clear(const Clear& c) {
    // An absent slot was dropped stale: it names nothing any more.
    const DiagRef sd = diag<D>(st).Find(c.slot);
    if (sd.code && slot_holds(*sd.code) && *sd.id == c.id) {
      *sd.id = 0;
      *sd.code &= ~1u;
    }
  }
  void drain() {
    for (uint32_t i = count > kAhead ? count - kAhead : 0; i < count; ++i) clear(ring[i % kAhead]);
    count = 0;
  }
};

template <class D>
void take_closed_chains(ScanState* st, Feature* f, int32_t s) {
  const int64_t limit = (int64_t)s - gp_delta_rho;
  tuplelist* const stop = f->tl_tail;
  Cutter cut{st, f};
  SlotClears<D> clears{st};
  int budget = 5;
  tuplelist* prev = f->tl_head;
  for (tuplelist* node = prev == stop ? stop : prev->next; node != stop; node = prev->next) {
    if (!node->tuples) {
      prev = node;
      continue;
    }
    bool closed = true;
    for (const tuple* t = node->tuples; t; t = t->next)
      if (t->pos >= limit) {
        closed = false;
        break;
      }
    if (!closed) {
      if (--budget == 0) break;
      prev = node;
      continue;
    }
    for (const tuple* t = node->tuples; t; t = t->next)
      clears.add((uint64_t)t->diag & st->mask, PoolTupleId(t));
    prev->next = node->next;
    cut.add(node);
  }
  clears.drain();
  cut.flush();
}

template <class D>
void hand_over(ScanState* st, Feature* f, int32_t p, int64_t progress, int64_t total) {
  ProgressDots(progress, total, f);
  lap(f, &f->wall_scan);
  settle(st, f, gp_hitcriterion == 1);
  yield_to_chaining(st);
  st->single_hit_threshold = f->min_score.load(std::memory_order_relaxed);
  st->handover_at = p;
  take_closed_chains<D>(st, f, p);
  lap(f, &f->wall_align);
}

// Asks for the probe window and the pointer slot of the diagonal of an
// occurrence q of a window ending at e.
template <class D>
inline void prefetch_slots(const ScanState* st, int32_t off, int32_t e, int32_t q) {
  const uint64_t slot = (uint64_t)(off + e - q) & st->mask;
  diag<D>(st).Prefetch((slot - (uint64_t)gp_delta) & st->mask, slot,
                       (slot + (uint64_t)gp_delta) & st->mask);
}

// Seed keys are read a few positions ahead of the scan, so that the memory
// they lead to (the bit of the key's group, its entry in `first`, its
// occurrence list, the diagonal slots of its first occurrences) is on its
// way before it is used.
constexpr int32_t kAhead = 8;  // ring of keys: positions p .. p + 7
constexpr int32_t kFirstAhead = 6;
constexpr int32_t kListAhead = 3;
constexpr int32_t kListLines = 3;
constexpr int32_t kLineInts = 16;  // occurrences a cache line holds

// Scans positions begin ... L2 - 1; after each position's hits,
// after_position(p) may hand chains over, and ends the scan when false.
// M: the keys are looked up mirrored, in the forward chunk's index, whose
// ends q' stand for q = L1 + span - q', the last first (index/mirror).
template <Variant V, class D, bool M, class After>
void scan_keys(ScanState* st, Feature* f, int32_t begin, After after_position) {
  const uint8_t* const seq2 = st->seq2;

  const int32_t L1 = st->L1;
  const int32_t L2 = st->L2;
  const int32_t off = f->diag_offset;
  const int32_t seeds = gp_seed_count;
  // ring_key[s][p % kAhead]: key of seed s at p, or kNoKey.
  constexpr uint64_t kNoKey = SeedKeyWindow::kNoKey;
  uint64_t ring_key[KELP_MAX_SEEDS][kAhead];
  SeedKeyWindow keys(seq2, L2, begin, SeedMaskOf(seq2));
  auto keys_at = [&](int64_t x) {
    const int64_t at = x % kAhead;
    keys.next([&](int32_t s, uint64_t key) {
      if constexpr (M)
        if (key != kNoKey) key = mirror_key(st->mirror[s], (uint32_t)key);
      ring_key[s][at] = key;
    });
  };
  for (int32_t k = 0; k < kAhead - 1; ++k) keys_at((int64_t)begin + k);
  for (int32_t p = begin; p < L2; ++p) {
    f->scan_pos = p;
    // kAhead - 1 positions ahead: the keys, and the bits of their groups.
    keys_at((int64_t)p + kAhead - 1);
    for (int32_t s = 0; s < seeds; ++s) {
      const int32_t span = gp_seed_span[s];
      const SeedIndex& index = st->index[s];
      const int32_t* const first = index.first;
      const int32_t* const list = index.list;
      const int32_t sh = index.shift;
      const uint64_t kn = ring_key[s][(p + kAhead - 1) % kAhead];
      // kFirstAhead: a key of an empty group is dropped (it has no
      // occurrence), any other has its entry in `first` fetched. Keys the
      // ring started with skip the bit: they find their groups empty.
      uint64_t& kf = ring_key[s][(p + kFirstAhead) % kAhead];
      if (const uint64_t* const occupied = index.occupied) {
        if (kn != kNoKey) __builtin_prefetch(&occupied[(kn >> sh) >> 6]);
        if (kf != kNoKey && !group_occupied(occupied, (uint32_t)(kf >> sh))) kf = kNoKey;
      }
      if (kf != kNoKey) __builtin_prefetch(&first[kf >> sh]);
      // kListAhead: the first kListLines lines of the occurrence list
      // (mirrored: the last); the scan below asks for the rest a line at a
      // time, kListLines lines ahead of its reads.
      const uint64_t kl = ring_key[s][(p + kListAhead) % kAhead];
      if (kl != kNoKey) {
        const int32_t g0 = first[kl >> sh], g1 = first[(kl >> sh) + 1];
        for (int32_t i = 0; i < kListLines && i * kLineInts < g1 - g0; ++i)
          __builtin_prefetch(&list[M ? g1 - 1 - i * kLineInts : g0 + i * kLineInts]);
      }
      // One ahead: the slots of the first occurrences.
      const uint64_t k1 = ring_key[s][(p + 1) % kAhead];
      const int32_t back = L1 + span;
      if (k1 != kNoKey) {
        const int32_t e1 = p + 1 + span;
        if constexpr (M) {
          const int32_t g1 = first[(k1 >> sh) + 1], n1 = std::max(first[k1 >> sh], g1 - kPrefetch);
          for (int32_t b = g1 - 1; b >= n1; --b) prefetch_slots<D>(st, off, e1, back - list[b]);
        } else {
          const int32_t b1 = first[k1 >> sh], n1 = std::min(first[(k1 >> sh) + 1], b1 + kPrefetch);
          for (int32_t b = b1; b < n1; ++b) prefetch_slots<D>(st, off, e1, list[b]);
        }
      }

      const uint64_t k0 = ring_key[s][p % kAhead];
      if (k0 == kNoKey) continue;
      const int32_t e = p + span;
      int32_t begin, end;
      key_occurrences(index, (uint32_t)k0, &begin, &end);
      if constexpr (M) {
        for (int32_t b = end - 1; b >= begin; --b) {
          if (((end - 1 - b) & (kLineInts - 1)) == 0 && b - kListLines * kLineInts >= begin)
            __builtin_prefetch(&list[b - kListLines * kLineInts]);
          if (b - kPrefetch >= begin) prefetch_slots<D>(st, off, e, back - list[b - kPrefetch]);
          const int32_t q = back - list[b];
          if (V == Variant::kSelfReverse && !(q < L1 - e)) break;
          if (V == Variant::kSelfForward && !((int64_t)q < (int64_t)e - gp_tandems)) break;
          process_hit<V, D>(st, f, p, e, q, span);
          f->single_hits += 1;
        }
        continue;
      }
      for (int32_t b = begin; b < end; ++b) {
        // The slots of a key's occurrences are scattered over the tables:
        // keep kPrefetch of them in flight.
        if (((b - begin) & (kLineInts - 1)) == 0 && b + kListLines * kLineInts < end)
          __builtin_prefetch(&list[b + kListLines * kLineInts]);
        if (b + kPrefetch < end) prefetch_slots<D>(st, off, e, list[b + kPrefetch]);
        const int32_t q = list[b];
        if (V == Variant::kSelfReverse && !(q < L1 - e)) break;
        if (V == Variant::kSelfForward && !((int64_t)q < (int64_t)e - gp_tandems)) break;
        process_hit<V, D>(st, f, p, e, q, span);
        f->single_hits += 1;
      }
    }
    if (!after_position(p)) return;
  }
}

template <Variant V, class D, class After>
void scan_positions(ScanState* st, Feature* f, int32_t begin, After after_position) {
  if (st->mirror)
    scan_keys<V, D, true>(st, f, begin, after_position);
  else
    scan_keys<V, D, false>(st, f, begin, after_position);
}

template <Variant V, class D>
void scan_chunk(ScanState* st, Feature* f, int64_t progress_base, int64_t total) {
  st->single_hit_threshold = f->min_score.load(std::memory_order_relaxed);
  scan_positions<V, D>(st, f, 0, [&](int32_t p) {
    if (p % kHandOver == 0) hand_over<D>(st, f, p, progress_base + p, total);
    return true;
  });
}

// ---------------------------------------------------------------------
// One chunk's scan in ranges at once.
//
// The chunk is cut into ranges; range j starts at position a_j with empty
// tables and no pending chain, hands its chains over as one scan would,
// but commits nothing.  Every C positions (a checkpoint h, after the
// position's hits and its hand-over, if any) the first checkpoints of each
// range j > 0 record its state S_j(h).  A range that has passed the start of
// the next one goes on scanning and compares its own state at each
// checkpoint h with the state recorded there by the range whose first
// checkpoints hold h; at the first match it stops.  The result is read as
// segments: range 0 up to where it matched range m, range m from there up to
// where it matched the next one, ..., the last up to the chunk end.
//
// Why that is one scan.  Range 0 is the scan itself from position 0.  The
// scan after a checkpoint h depends on its input and on S(h) alone: the
// pending list (every chain, every tuple, in order) and the diagonal
// slots whose recorded end is at least h - G, with the pending tuple each
// such slot names (as its place in the list), G = rho + 2 * longest span + 2.
// The rest of the tables cannot matter again: a later hit ends at e > h +
// shortest span, so an end below e - rho fails every neighbour test; and a
// slot's pointer outlives its end only when a hit on its diagonal grows a
// tuple u found in the neighbour's chain (e - u.pos <= span + 1), whose end
// was recorded in that slot when it was set, at most (longest - shortest
// span) before any end recorded after it: so that slot's end is within 2 *
// (longest - shortest span) of h, unless u was created after h, which set
// the pointer afresh.  (-c 1 reads more of the tables and the threshold of
// the commits: its chunks are scanned whole.)  Counter and pool ids play no
// part.  So when the state a range reached at h equals the one another
// range recorded at h, and the first is the scan, so is the second from h
// on: segment by segment, the hand-overs, in order, are those of one scan.
// The walks need no threshold (their floor is the chunk's first threshold,
// which the real one never falls below); the commits, the -O replay, the
// counters and the progress dots follow the segments on the worker's
// thread, so they are those of one scan as well.  When no state matches,
// the earlier range scans on to the chunk end: slower, never different.

constexpr int32_t kRangeMin = 1 << 20;       // positions per range at least
constexpr int32_t kWindowCheckpoints = 32;   // recorded states per range
// Each range has diagonal tables of its own (8 bytes a query letter): past
// four ranges the scan gains little against the chaining it feeds.
constexpr int32_t kMaxRanges = 4;

// The compact store costs more processor time than the direct table (on
// the Klebsiella pair about 10 % more for the scan on one thread, 6 % more
// for the whole run at 15 threads), for a few MiB a range instead of 8
// bytes a query letter.  The memory plan takes it wherever several threads
// run (gp_diag_compact); otherwise it is taken only where the direct
// tables of a query chunk's scans, every strand and range, would hold more
// than an eighth of the machine's memory.
bool compact_wanted(uint64_t slots) {
  if (gp_diag_compact) return true;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return false;
  const uint64_t scans = (uint64_t)(gp_reverse == 2 ? 2 : 1) *
                         (uint64_t)std::clamp(gp_scan_ranges, 1, kMaxRanges);
  return slots * 2 * sizeof(uint32_t) * scans > (uint64_t)pages * (uint64_t)page / 8;
}

using HitCount = decltype(Feature::single_hits);
using ChainCount = decltype(Feature::chains_built);

struct RangeScan {
  int32_t begin = 0;
  int32_t window_end = 0;  // last checkpoint with a recorded state
  ScanState st;
  Feature f;
  bool borrowed = false;   // range 0: the tables are the worker's
  // Under Split::m:
  bool started = false;
  bool done = false;
  std::vector<std::vector<int32_t>> states;  // at begin + C, begin + 2C, ...
  std::vector<HitCount> hits_at;             // counters at those checkpoints
  std::vector<ChainCount> chains_at;
  int32_t stop = 0;        // the checkpoint it matched at, or L2
  int32_t next = -1;       // the range it matched, or -1 at the chunk end
  int32_t passed = -1;     // the last range whose recorded states it went past
  bool matched = false;
  bool abandoned = false;  // it cannot be one of the segments: stop
};

struct Split {
  std::vector<RangeScan*> ranges;
  int32_t C = kHandOver;   // checkpoint interval
  int32_t G = 0;
  int32_t claimed = 1;     // ranges given to a thread (range 0: the worker)
  int32_t threads = 0;     // range threads beside the worker
  // The range of the segment being scanned: it alone scans on past its own
  // range, and the ranges whose states it went past without a match
  // cannot be segments any more.
  int32_t head = 0;
  std::mutex m;
  std::condition_variable cv;
};

// The state after checkpoint h (see above), as integers.
template <Variant V, class D>
void range_state(const ScanState* st, const Feature* f, int32_t h, int32_t G,
                 std::vector<int32_t>* out, std::vector<uint64_t>* slots) {
  out->clear();
  std::unordered_map<const tuple*, int32_t> place;
  int32_t n = 0;
  for (const tuplelist* node = f->tl_head->next; node; node = node->next) {
    int32_t count = 0;
    for (const tuple* t = node->tuples; t; t = t->next) ++count;
    out->push_back(count);
    for (const tuple* t = node->tuples; t; t = t->next) {
      place.emplace(t, n++);
      out->push_back(t->pos);
      out->push_back(t->diag);
      out->push_back(t->size);
    }
  }
  // Every end >= h - G was recorded by a hit at a position >= h - G -
  // longest span: the slots of those hits' diagonals hold them all.
  slots->clear();
  int32_t longest = 0;
  for (int32_t s = 0; s < gp_seed_count; ++s) longest = std::max(longest, gp_seed_span[s]);
  const int32_t off = f->diag_offset;
  for (int64_t p = std::max<int64_t>(0, (int64_t)h - G - longest); p <= h; ++p)
    for (int32_t s = 0; s < gp_seed_count; ++s) {
      const int32_t span = gp_seed_span[s];
      uint32_t key;
      if (span <= 0 || p + span > st->L2 || !seed_key(s, st->seq2 + p, &key)) continue;
      if (st->mirror) key = mirror_key(st->mirror[s], key);
      const int32_t e = (int32_t)p + span;
      int32_t begin, end;
      const SeedIndex& index = st->index[s];
      key_occurrences(index, key, &begin, &end);
      for (int32_t b = begin; b < end; ++b) {
        // In increasing q, as the scan takes them (mirrored: from the last).
        const int32_t q = st->mirror ? st->L1 + span - index.list[end - 1 - (b - begin)]
                                     : index.list[b];
        if (V == Variant::kSelfReverse && !(q < st->L1 - e)) break;
        if (V == Variant::kSelfForward && !((int64_t)q < (int64_t)e - gp_tandems)) break;
        slots->push_back((uint64_t)(off + e - q) & st->mask);
      }
    }
  std::sort(slots->begin(), slots->end());
  slots->erase(std::unique(slots->begin(), slots->end()), slots->end());
  const D& tab = diag<D>(st);
  for (const uint64_t slot : *slots) {
    const uint32_t code = tab.Code(slot);
    if (code == 0 || (int64_t)slot_end(code) < (int64_t)h - G) continue;
    out->push_back((int32_t)slot);
    out->push_back((int32_t)code);
    if (slot_holds(code)) {
      const auto it = place.find(PoolTupleAt(&st->pool, tab.Id(slot)));
      out->push_back(it == place.end() ? -2 : it->second);
    }
  }
}

// Under Split::m.
// Only the head compares states, with those of ranges ahead of it: the
// states of the head and of the ranges it passed can go.
void advance_head(Split* sp) {
  for (;;) {
    RangeScan& h = *sp->ranges[sp->head];
    std::vector<std::vector<int32_t>>().swap(h.states);
    for (int32_t m = sp->head + 1; m <= h.passed; ++m) {
      sp->ranges[m]->abandoned = true;
      std::vector<std::vector<int32_t>>().swap(sp->ranges[m]->states);
    }
    if (!h.matched) break;
    sp->head = h.next;
  }
  sp->cv.notify_all();
}

// Gives the tuples of the range's walked batches back to its pool.
void range_reclaim(ScanState* st) {
  while (ChainBatch* b = st->unfinished) {
    if (!b->done.load(std::memory_order_acquire)) {
      if (st->unfinished_chains <= kMaxUnfinishedChains) break;
      ChainPoolWait(b);
    }
    ReleaseAll(&st->pool.returned, &b->log.release);
    st->unfinished_chains -= b->count;
    st->unfinished = b->next;
  }
  PoolReclaim(&st->pool);
}

// Frees what a range holds once it can serve no more: its batches (their
// logs committed or never to be), their tuples' pool, its tables (unless
// they are the worker's).
void release_range(RangeScan* r) {
  ScanState& st = r->st;
  for (ChainBatch* b = st.inflight; b;) {
    ChainBatch* const next = b->next;
    ChainPoolWait(b);
    DiscardChainLog(&b->log);
    delete b;
    b = next;
  }
  st.inflight = st.inflight_tail = st.unfinished = nullptr;
  for (ChainBatch* b : st.spare) delete b;
  st.spare.clear();
  PoolDestroy(&st.pool);
  if (!r->borrowed) release_store(&st);
}

template <Variant V, class D>
void scan_range(Split* sp, int32_t j) {
  RangeScan& r = *sp->ranges[j];
  ScanState* const st = &r.st;
  Feature* const f = &r.f;
  const int32_t C = sp->C;
  const int32_t count = (int32_t)sp->ranges.size();
  const int32_t own_end = j + 1 < count ? sp->ranges[j + 1]->begin : st->L2;
  std::vector<int32_t> state;
  std::vector<uint64_t> slots;
  r.stop = st->L2;
  r.next = -1;
  int32_t later = j + 1;  // the range whose window the checkpoints may reach
  bool abandoned = false;
  scan_positions<V, D>(st, f, r.begin, [&](int32_t p) {
    if (p % kHandOver == 0) {
      range_reclaim(st);
      yield_to_chaining(st);
      st->handover_at = p;
      take_closed_chains<D>(st, f, p);
    }
    if (p % C != 0 || p == r.begin) return true;
    if (p <= r.window_end) {
      range_state<V, D>(st, f, p, sp->G, &state, &slots);
      std::lock_guard<std::mutex> guard(sp->m);
      r.states.push_back(state);
      r.hits_at.push_back(f->single_hits);
      r.chains_at.push_back(f->chains_built);
      sp->cv.notify_all();
      return true;
    }
    {
      // Past its own range, only the head scans on.
      std::unique_lock<std::mutex> lock(sp->m);
      if (p >= own_end) BudgetWait(sp->cv, lock, [&] { return sp->head == j || r.abandoned; });
      if (r.abandoned) {
        abandoned = true;
        return false;
      }
    }
    if (p < own_end) return true;
    while (later + 1 < count && sp->ranges[later + 1]->begin < p) ++later;
    if (later >= count) return true;
    RangeScan& o = *sp->ranges[later];
    const int32_t passed = p > o.window_end ? later : later - 1;
    if (passed > r.passed) {
      std::lock_guard<std::mutex> guard(sp->m);
      r.passed = passed;
      advance_head(sp);
    }
    if (p <= o.begin || p > o.window_end) return true;
    const size_t i = (size_t)((p - o.begin) / C - 1);
    std::unique_lock<std::mutex> lock(sp->m);
    // The head waits for a range not yet started while another range
    // thread is there to start it (ranges are taken in order, so every
    // range thread but the head's own is then free or ending a range the
    // head went past): which ranges meet then does not depend on the
    // schedule.  Without one it scans on, and the range is given up.
    if (!o.started && sp->threads > (j > 0 ? 1 : 0))
      BudgetWait(sp->cv, lock, [&] { return o.started; });
    if (!o.started) return true;
    lock.unlock();
    range_state<V, D>(st, f, p, sp->G, &state, &slots);
    lock.lock();
    BudgetWait(sp->cv, lock, [&] { return o.states.size() > i || o.done; });
    if (o.states.size() <= i || o.states[i] != state) return true;
    r.stop = p;
    r.next = later;
    r.matched = true;
    advance_head(sp);
    return false;
  });
  if (abandoned) {
    // Its walks will never be replayed: all it holds can go now.
    release_range(&r);
  } else {
    if (r.next < 0) ExtendAllTupleLists(st->seq1, st->L1, st->seq2, st->L2, f);
    // The tables serve the scan alone.
    if (!r.borrowed) release_store(st);
  }
  std::lock_guard<std::mutex> guard(sp->m);
  r.done = true;
  sp->cv.notify_all();
}

// Range threads: each takes the next range not yet taken.  Its tables are
// made only then, and freed when it ends, so that memory follows the
// ranges running, not the ranges planned.
template <Variant V, class D>
void range_thread(Split* sp, Feature* scratch) {
  ChainPoolSetScratch(scratch);
  for (;;) {
    int32_t j;
    {
      std::lock_guard<std::mutex> guard(sp->m);
      // A range the head went past can no longer be a segment.
      while (sp->claimed < (int32_t)sp->ranges.size() && sp->ranges[sp->claimed]->abandoned)
        sp->claimed += 1;
      if (sp->claimed >= (int32_t)sp->ranges.size()) return;
      j = sp->claimed++;
      sp->ranges[j]->started = true;
    }
    sp->cv.notify_all();
    init_store(&sp->ranges[j]->st);
    scan_range<V, D>(sp, j);
  }
}

// Commits the batches of range r cut at hand-overs in (from, to], with the
// progress dots of those hand-overs; the final pass when r reached the end.
void commit_segment(ScanState* st, Feature* f, RangeScan& r, int64_t from, int32_t to,
                    int64_t base, int64_t total) {
  ChainBatch* b = r.st.inflight;
  while (b && b->at <= from) b = b->next;
  int64_t next_dot = from < 0 ? 0 : (from / kHandOver + 1) * kHandOver;
  const int64_t last = r.next < 0 ? (int64_t)st->L2 : (int64_t)to;
  for (;;) {
    const int64_t at = b && b->at <= last ? (int64_t)b->at : last + 1;
    for (; next_dot <= to && next_dot <= at && next_dot < st->L2; next_dot += kHandOver)
      ProgressDots(base + next_dot, total, f);
    if (at > last) break;
    if (at == st->L2) ProgressDots(base + st->L2, total, f);
    for (; b && b->at == at; b = b->next) {
      ChainPoolWait(b);
      f->aligns_tested += (decltype(f->aligns_tested))b->count;
      CommitChainLog(&b->log, f, b->subject_chunk);
    }
  }
}

template <Variant V, class D>
bool scan_chunk_split(ScanState* st, Feature* f, int64_t base, int64_t total) {
  const int32_t L2 = st->L2;
  if (gp_hitcriterion == 1 || f->scan_ranges <= 1 || st->streamed) return false;
  // The ranges commit as they meet, which needs the turn.
  if (!st->may_wait && !TurnHeld(f->turn, f->query_chunk)) return false;
  const int32_t len = gp_scan_range > 0 ? gp_scan_range : kRangeMin;
  // Forced ranges: at most 256, each a thread.
  int32_t count = gp_scan_range > 0 ? (int32_t)std::min<int64_t>(256, ((int64_t)L2 + len - 1) / len)
                                    : std::min<int32_t>({f->scan_ranges, kMaxRanges, L2 / len});
  if (count < 2) return false;
  Split sp;
  sp.C = gp_scan_range > 0 ? std::max(1, len / 8) : kHandOver;
  sp.G = st->stale_margin;
  const int32_t floor = f->min_score.load(std::memory_order_relaxed);
  for (int32_t j = 0; j < count; ++j) {
    RangeScan* r = new RangeScan();
    const int64_t at = (int64_t)L2 * j / count;
    r->begin = (int32_t)(at / sp.C * sp.C);
    ScanState& rs = r->st;
    rs.seq1 = st->seq1;
    rs.L1 = st->L1;
    rs.seq2 = st->seq2;
    rs.L2 = L2;
    rs.slots = st->slots;
    rs.mask = st->mask;
    rs.stale_margin = st->stale_margin;
    rs.compact_store = st->compact_store;
    rs.probe_lift = st->probe_lift;
    rs.probe_lift2 = st->probe_lift2;
    std::copy(st->index, st->index + gp_seed_count, rs.index);
    rs.mirror = st->mirror;
    if (j == 0) {
      r->borrowed = true;
      rs.direct = st->direct;
      rs.compact = st->compact;
      rs.diag_used = st->diag_used;
      rs.diag_used_count = st->diag_used_count;
    }
    Feature& rf = r->f;
    rf.tl_head = CreateTupleList();
    rf.tl_tail = rf.tl_head;
    rf.diag_offset = f->diag_offset;
    rf.scan_state = &rs;
    rf.min_score.store(floor, std::memory_order_relaxed);
    rf.subject_chunk = f->subject_chunk;
    rf.query_chunk = f->query_chunk;
    rf.strand = f->strand;
    sp.ranges.push_back(r);
  }
  for (int32_t j = 1; j < count; ++j) {
    RangeScan& r = *sp.ranges[j];
    const int32_t end = j + 1 < count ? sp.ranges[j + 1]->begin : L2;
    r.window_end = (int32_t)std::min<int64_t>(end, (int64_t)r.begin + (int64_t)kWindowCheckpoints * sp.C);
  }
  sp.ranges[0]->started = true;
  const int32_t threads = std::min(count, f->scan_ranges) - 1;
  sp.threads = threads;
  std::vector<Feature> scratch(threads);
  for (Feature& s : scratch) initialise_aligment(4194304, &s);
  std::vector<std::thread> pool;
  for (int32_t t = 0; t < threads; ++t) {
    try {
      pool.push_back(BudgetThread(range_thread<V, D>, &sp, &scratch[t]));
    } catch (const std::system_error&) {
      fail_thread();
    }
  }
  scan_range<V, D>(&sp, 0);
  lap(f, &f->wall_scan);

  // Every earlier batch of this scan committed, and the turn held.
  settle(st, f, true);
  int64_t from = -1;
  int32_t segments = 0;
  for (int32_t j = 0;;) {
    RangeScan& r = *sp.ranges[j];
    {
      std::unique_lock<std::mutex> lock(sp.m);
      BudgetWait(sp.cv, lock, [&] { return r.done; });
    }
    HitCount hits = r.f.single_hits;
    ChainCount chains = r.f.chains_built;
    if (from >= 0) {
      const size_t i = (size_t)((from - r.begin) / sp.C - 1);
      hits -= r.hits_at[i];
      chains -= r.chains_at[i];
    }
    f->single_hits += hits;
    f->chains_built += chains;
    commit_segment(st, f, r, from, r.stop, base, total);
    release_range(&r);
    segments += 1;
    if (r.next < 0) break;
    from = r.stop;
    j = r.next;
  }
  // The test switch shows that its ranges met: the cases that compare them
  // with one scan would prove nothing otherwise.
  if (gp_scan_range > 0)
    std::fprintf(stderr, "scan ranges: %ld ranges, %ld segments\n", (long)count, (long)segments);
  for (std::thread& t : pool) BudgetJoin(t);
  for (RangeScan* r : sp.ranges) {
    release_range(r);
    std::free(r->f.tl_head);
    if (r->borrowed) {
      st->diag_used_count = r->st.diag_used_count;
      // Range 0 scanned in the worker's store, which it may have regrown.
      st->direct = r->st.direct;
      st->compact = r->st.compact;
    } else {
      st->compact.spills += r->st.compact.spills;
      st->compact.sweeps += r->st.compact.sweeps;
      st->compact.most = std::max(st->compact.most, r->st.compact.most);
    }
    delete r;
  }
  for (Feature& s : scratch) std::free(s.buffer01);
  lap(f, &f->wall_align);
  return true;
}

// Hand-overs of the positions before `limit` that the stream has not
// reached yet. With no chain pending, a hand-over takes no chain, and its
// settling of earlier batches may come later: only the single-hit test
// reads what the commits change, and it does so after a hand-over that
// waits for every batch, so with -c 1 nothing may be in flight either.
// Such a hand-over would then only write progress dots, which depend on
// the furthest position alone: those positions are passed in one step.
template <class D>
void stream_handovers(ScanState* st, Feature* f, int64_t* next, int64_t limit, int64_t base,
                      int64_t total) {
  while (*next < limit) {
    if (!f->tl_head->next && (gp_hitcriterion != 1 || !st->inflight)) {
      const int64_t last = (limit - 1) / kHandOver * kHandOver;
      ProgressDots(base + last, total, f);
      *next = last + kHandOver;
      return;
    }
    hand_over<D>(st, f, (int32_t)*next, base + *next, total);
    *next += kHandOver;
  }
}

// The hits of the stream inside the current sequence-2 chunk (which starts
// at `base` in the subject), in scan order, with the scan's hand-overs:
// everything downstream of the scanner sees what scan_chunk would give it.
template <class D>
void stream_chunk(ScanState* st, Feature* f, HitStream* hs, int64_t base, int64_t total) {
  st->single_hit_threshold = f->min_score.load(std::memory_order_relaxed);
  const int64_t end = base + st->L2;
  int64_t next = 0;
  int64_t at;
  int seed;
  int32_t q;
  while (HitStreamPeek(hs, &at, &seed, &q) && at < end) {
    const int32_t p = (int32_t)(at - base);
    stream_handovers<D>(st, f, &next, p, base, total);
    f->scan_pos = p;
    const int32_t span = gp_seed_span[seed];
    process_hit<Variant::kAssemble, D>(st, f, p, p + span, q, span);
    f->single_hits += 1;
    HitStreamPop(hs);
  }
  stream_handovers<D>(st, f, &next, st->L2, base, total);
}

// One sequence-2 chunk: by its hits, in ranges or in one scan.
template <Variant V, class D>
void scan_subject_chunk(ScanState* st, Feature* f, HitStream* hs, int64_t base, int64_t total) {
  if (hs)
    stream_chunk<D>(st, f, hs, base, total);
  else if (!scan_chunk_split<V, D>(st, f, base, total))
    scan_chunk<V, D>(st, f, base, total);
}

template <Variant V>
void scan_subject_chunk(ScanState* st, Feature* f, HitStream* hs, int64_t base, int64_t total) {
  if (st->compact_store)
    scan_subject_chunk<V, DiagCompact>(st, f, hs, base, total);
  else
    scan_subject_chunk<V, DiagDirect>(st, f, hs, base, total);
}

void end_chunk(ScanState* st, Feature* f, int64_t progress, int64_t total) {
  ProgressDots(progress, total, f);
  lap(f, &f->wall_scan);
  ExtendAllTupleLists(st->seq1, st->L1, st->seq2, st->L2, f);
  // The next chunk's single-hit test starts from the threshold after this
  // chunk's last chains.
  settle(st, f, gp_hitcriterion == 1);
  lap(f, &f->wall_align);
  close_span(f, &f->ticks_align);
}

void reset_diagonals(ScanState* st) {
  // Every slot written in the chunk is listed unless the list is full: so
  // either way every slot is 0 afterwards.
  if (st->diag_used_count >= kDiagListMax) {
    if (st->compact_store)
      st->compact.Clear();
    else
      st->direct.Clear();
  } else if (st->compact_store) {
    for (int32_t i = 0; i < st->diag_used_count; ++i)
      st->compact.ClearSlot((uint64_t)st->diag_used[i] & st->mask);
    st->compact.ClearSpill();
  } else {
    for (int32_t i = 0; i < st->diag_used_count; ++i)
      st->direct.ClearSlot((uint64_t)st->diag_used[i] & st->mask);
  }
  st->diag_used_count = 0;
}

}  // namespace

TuplePool* ScanTuplePool(Feature* ctx) {
  ScanState* st = state_of(ctx);
  return st ? &st->pool : nullptr;
}

void initialise_deltashift() {
  if (gv_delta_shift) return;
  const int64_t n = 2 * (int64_t)gp_delta + 1;
  gv_delta_shift = static_cast<int32_t*>(
      xmalloc((size_t)n * sizeof(int32_t), "gv_delta_shift", "\"initialise_deltashift\"()"));
  for (int64_t i = 0; i < n; ++i) gv_delta_shift[i] = (int32_t)(((i & 1) ? -(i + 1) : (i + 1)) / 2);
}

namespace {

// The subject chunks [first, end) of `carry`'s slice, or every chunk.
void assemble_chunks(const uint8_t* seq1, int32_t L1, const uint8_t* data2, int64_t total2,
                     int32_t first, int32_t end, const int32_t* chunksize2,
                     const int64_t* chunkstart2, ScanCarry* carry, Feature* ctx) {
  HitStream stream;
  const int64_t letters =
      first < end ? chunkstart2[end - 1] + chunksize2[end - 1] - chunkstart2[first] : 0;
  const bool streamed = start_scan(ctx, seq1, L1, L1, &stream, letters, carry);
  ScanState* st = state_of(ctx);
  st->diag_used = static_cast<int32_t*>(
      xcalloc(kDiagListMax, sizeof(int32_t), "last_chunk_diag_used", "\"Assemble\"()"));
  ctx->subject_chunk = first;
  for (int32_t j = first; j < end; ++j) {
    if (j > first) reset_diagonals(st);
    st->seq2 = data2 + chunkstart2[j];
    st->L2 = chunksize2[j];
    scan_subject_chunk<Variant::kAssemble>(st, ctx, streamed ? &stream : nullptr, chunkstart2[j],
                                           total2);
    end_chunk(st, ctx, (int64_t)chunkstart2[j] + chunksize2[j], total2);
    ctx->subject_chunk += 1;
  }
  std::free(st->diag_used);
  st->diag_used = nullptr;
  end_scan(ctx, carry);
}

}  // namespace

void Assemble(const uint8_t* seq1, int32_t L1, const uint8_t* data2, int64_t total2,
              int32_t nbchunks2, char** /*chunkname2*/, const int32_t* chunksize2,
              const int64_t* chunkstart2, Feature* ctx) {
  assemble_chunks(seq1, L1, data2, total2, 0, nbchunks2, chunksize2, chunkstart2, nullptr, ctx);
}

void AssembleSlice(const uint8_t* seq1, int32_t L1, const SeqData& subject, int32_t first,
                   int32_t end, ScanCarry* carry, Feature* ctx) {
  assemble_chunks(seq1, L1, subject.data, subject.size, first, end, subject.chunksize,
                  subject.chunkstart, carry, ctx);
}

void AssembleSelfReverse(const uint8_t* seq1, const uint8_t* seq2, int32_t L1, Feature* ctx) {
  start_scan(ctx, seq1, L1, L1);
  ScanState* st = state_of(ctx);
  st->seq2 = seq2;
  st->L2 = L1;
  scan_subject_chunk<Variant::kSelfReverse>(st, ctx, nullptr, 0, L1);
  end_chunk(st, ctx, L1, L1);
  end_scan(ctx);
}

void AssembleSelfForward(const uint8_t* seq, int32_t L1, Feature* ctx) {
  start_scan(ctx, seq, L1, 0);
  ScanState* st = state_of(ctx);
  st->seq2 = seq;
  st->L2 = L1;
  scan_subject_chunk<Variant::kSelfForward>(st, ctx, nullptr, 0, L1);
  end_chunk(st, ctx, L1, L1);
  end_scan(ctx);
}

void ExtendAllTupleLists(const uint8_t* /*seq1*/, int32_t /*L1*/, const uint8_t* /*seq2*/,
                         int32_t /*L2*/, Feature* ctx) {
  ScanState* st = state_of(ctx);
  st->handover_at = st->L2;
  Cutter cut{st, ctx};
  tuplelist* node = ctx->tl_head->next;
  while (node) {
    tuplelist* const next = node->next;
    cut.add(node);
    node = next;
  }
  cut.flush();
  ctx->tl_head->next = nullptr;
  ctx->tl_tail = ctx->tl_head;
}

void ProgressDots(int64_t position, int64_t total, Feature* ctx) {
  if (gp_quiet) return;
  int32_t budget;
  if (gp_nbs == 0)
    budget = gv_dots ? gv_dots[ctx->query_chunk] : 0;
  else
    budget = gp_reverse == 2 ? 40 : 80;
  while (ctx->dots_printed < budget &&
         (double)ctx->dots_printed * (double)total < (double)budget * (double)position) {
    std::fputc('.', stderr);
    flush_all();
    ctx->dots_printed += 1;
  }
}
