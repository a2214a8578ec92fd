// The run's work slots, handed out first come, first served.
#include "core/budget.h"

#include <algorithm>
#include <deque>

namespace {

// A thread waiting for a slot: woken only when a slot is handed to it, so
// that a slot given back wakes one thread, not every waiting one.
struct Waiter {
  std::condition_variable cv;
  bool granted = false;
};

// Made once and never destroyed: a failure may end the process from any
// thread while others still wait here.
struct Budget {
  std::mutex m;
  bool on = false;
  int32_t slots = 0;
  int32_t busy = 0;     // slots held, or handed over and not yet taken up
  int32_t most = 0;     // high-water mark of busy
  int32_t started = 0;  // threads started
  std::deque<Waiter*> queue;  // first come, first served
};

Budget& budget() {
  static Budget* b = new Budget();
  return *b;
}

// Under b.m: a free slot at once when nobody waits, else one handed over
// in turn.
void take_locked(Budget& b, std::unique_lock<std::mutex>& lock) {
  if (b.queue.empty() && b.busy < b.slots) {
    b.busy += 1;
    b.most = std::max(b.most, b.busy);
    return;
  }
  Waiter w;
  b.queue.push_back(&w);
  w.cv.wait(lock, [&] { return w.granted; });
}

// Under b.m: the caller's slot to the first waiting thread, or free.
void give_locked(Budget& b) {
  if (b.queue.empty()) {
    b.busy -= 1;
    return;
  }
  Waiter* const w = b.queue.front();
  b.queue.pop_front();
  w->granted = true;
  w->cv.notify_one();
}

}  // namespace

void BudgetStart(int32_t slots) {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  b.on = true;
  b.slots = std::max(1, slots);
  b.busy = 1;
  b.most = 1;
  b.started = 1;
}

void BudgetSetSlots(int32_t slots) {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  b.slots = std::max(1, slots);
}

void BudgetTake() {
  Budget& b = budget();
  std::unique_lock<std::mutex> lock(b.m);
  if (b.on) take_locked(b, lock);
}

void BudgetGive() {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  if (b.on) give_locked(b);
}

void BudgetYield() {
  Budget& b = budget();
  std::unique_lock<std::mutex> lock(b.m);
  if (!b.on || b.queue.empty()) return;
  give_locked(b);
  take_locked(b, lock);
}

int32_t BudgetHighWater() {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  return b.most;
}

int32_t BudgetThreadsStarted() {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  return b.started;
}

void BudgetCountThread() {
  Budget& b = budget();
  std::lock_guard<std::mutex> guard(b.m);
  if (b.on) b.started += 1;
}

void BudgetJoin(std::thread& t) {
  BudgetGive();
  t.join();
  BudgetTake();
}
