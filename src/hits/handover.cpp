// Batches of closed chains and the run-wide pool of chaining threads.
#include "hits/handover.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "align/traceback.h"
#include "core/budget.h"
#include "core/fail.h"
#include "core/feature.h"

namespace {

// One lock for the queue and the turns: batches are coarse (hundreds of
// chains), so it is taken rarely.  Made once and never destroyed, since a
// failure may end the process from any thread.
struct PoolState {
  std::mutex m;
  std::condition_variable work;  // a batch was queued, or the pool stops
  std::condition_variable done;  // a batch is done, or a turn was passed
  std::deque<ChainBatch*> queue;
  bool stop = false;
  std::vector<std::thread> threads;
};

PoolState& state() {
  static PoolState* s = new PoolState();
  return *s;
}

thread_local Feature* t_scratch = nullptr;

// The chains of a batch sit at scattered query positions, so their letters
// are mostly out of cache: those of the chain two ahead are asked for while
// this one is walked, and the tuples of the chain four ahead before that.
void walk_batch(ChainBatch* b) {
  constexpr int kLetters = 2, kTuples = 4;
  tuplelist* ahead_letters = b->chains;
  tuplelist* ahead_tuples = b->chains;
  for (int i = 0; i < kTuples && ahead_tuples; ++i) {
    if (i < kLetters) {
      if (ahead_tuples->tuples)
        PrefetchTupleList(ahead_tuples, b->seq1, b->L1, b->seq2, b->L2, b->off);
      ahead_letters = ahead_letters->next;
    }
    ahead_tuples = ahead_tuples->next;
  }
  for (tuplelist* node = b->chains; node;) {
    tuplelist* const next = node->next;
    if (ahead_tuples) {
      if (ahead_tuples->tuples) __builtin_prefetch(ahead_tuples->tuples);
      ahead_tuples = ahead_tuples->next;
    }
    if (ahead_letters) {
      if (ahead_letters->tuples)
        PrefetchTupleList(ahead_letters, b->seq1, b->L1, b->seq2, b->L2, b->off);
      ahead_letters = ahead_letters->next;
    }
    if (node->tuples)
      WalkTupleList(node, b->seq1, b->L1, b->seq2, b->L2, b->off, b->floor, t_scratch, b->pool,
                    &b->log, next);
    if (b->pool)
      ReleaseNode(&b->log.release, node);
    else
      std::free(node);
    node = next;
  }
  b->chains = nullptr;
}

// Walks the oldest queued batch; called and returns with the lock held.
bool help_one(PoolState& s, std::unique_lock<std::mutex>& lock) {
  if (s.queue.empty()) return false;
  ChainBatch* b = s.queue.front();
  s.queue.pop_front();
  lock.unlock();
  walk_batch(b);
  lock.lock();
  b->done.store(true, std::memory_order_release);
  s.done.notify_all();
  return true;
}

// Holds a work slot only while batches are queued, and lets the threads
// waiting for one go first after each batch.
void chaining_thread() {
  Feature* scratch = new Feature();
  initialise_aligment(4194304, scratch);
  t_scratch = scratch;
  PoolState& s = state();
  std::unique_lock<std::mutex> lock(s.m);
  for (;;) {
    s.work.wait(lock, [&] { return s.stop || !s.queue.empty(); });
    if (s.queue.empty()) break;
    lock.unlock();
    BudgetTake();
    lock.lock();
    while (help_one(s, lock)) {
      lock.unlock();
      BudgetYield();
      lock.lock();
    }
    lock.unlock();
    BudgetGive();
    lock.lock();
  }
}

}  // namespace

void ChainPoolStart(int32_t threads) {
  PoolState& s = state();
  s.stop = false;
  for (int32_t i = 0; i < threads; ++i) {
    try {
      s.threads.emplace_back(chaining_thread);
      BudgetCountThread();
    } catch (const std::system_error&) {
      fail_thread();
    }
  }
}

void ChainPoolStop() {
  PoolState& s = state();
  {
    std::lock_guard<std::mutex> guard(s.m);
    s.stop = true;
  }
  s.work.notify_all();
  for (std::thread& t : s.threads) BudgetJoin(t);
  s.threads.clear();
}

int32_t ChainPoolThreads() { return (int32_t)state().threads.size(); }

void ChainPoolSetScratch(Feature* f) { t_scratch = f; }

void ChainBatchWalk(ChainBatch* b) {
  walk_batch(b);
  b->done.store(true, std::memory_order_release);
}

void ChainPoolSubmit(ChainBatch* b) {
  PoolState& s = state();
  if (s.threads.empty()) {
    ChainBatchWalk(b);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(s.m);
    s.queue.push_back(b);
  }
  s.work.notify_one();
}

// Waiting, the caller gives its work slot to the threads that walk the
// batch or pass the turn.
void ChainPoolWait(ChainBatch* b) {
  if (b->done.load(std::memory_order_acquire)) return;
  PoolState& s = state();
  std::unique_lock<std::mutex> lock(s.m);
  const auto done = [b] { return b->done.load(std::memory_order_acquire); };
  while (!done())
    if (!help_one(s, lock)) BudgetWait(s.done, lock, done);
}

bool TurnHeld(const CommitTurn* t, int32_t chunk) {
  return !t || t->chunk.load(std::memory_order_acquire) == chunk;
}

void TurnWait(const CommitTurn* t, int32_t chunk) {
  if (TurnHeld(t, chunk)) return;
  PoolState& s = state();
  std::unique_lock<std::mutex> lock(s.m);
  const auto held = [t, chunk] { return TurnHeld(t, chunk); };
  while (!held())
    if (!help_one(s, lock)) BudgetWait(s.done, lock, held);
}

void TurnPass(CommitTurn* t, int32_t chunk) {
  if (!t) return;
  PoolState& s = state();
  {
    std::lock_guard<std::mutex> guard(s.m);
    t->chunk.store(t->after ? t->after[chunk] : chunk + 1, std::memory_order_release);
  }
  s.done.notify_all();
}
