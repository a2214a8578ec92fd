// The run's work slots: with -P N at most N threads are at work at any
// moment, whatever stage they belong to (masking, index builds, scanners
// and their ranges, chaining, statistics).
//
// A thread holds a slot while it works.  It gives the slot back while it
// waits for another thread (a join, a condition) and takes one again, in
// arrival order, before it goes on; it never waits for a slot while
// holding a lock that a slot holder may need.  So the thread waited for can
// always get a slot, and no wait closes a cycle: no deadlock.
//
// Before BudgetStart (unit tests of the stages) every call is free and
// nothing is counted.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/fail.h"

// `slots` slots, one of them held by the calling thread from now on.
void BudgetStart(int32_t slots);
// The slots from now on, while no other thread holds one (the memory
// plan may lower -P once the files are read).
void BudgetSetSlots(int32_t slots);
void BudgetTake();
void BudgetGive();
// Lets the threads waiting for a slot, if any, go first: the slot is
// given back and taken again behind them.  Long workers call it between
// pieces of work, so that no stage waits behind another for long.
void BudgetYield();
// The most slots held at once, and the threads started, since BudgetStart
// (the calling thread counted among them).
int32_t BudgetHighWater();
int32_t BudgetThreadsStarted();
// One more thread started (BudgetThread counts its own).
void BudgetCountThread();

// A thread that works inside a slot: takes one before f, gives it after.
// Throws std::system_error as std::thread does.
template <class F, class... A>
std::thread BudgetThread(F&& f, A&&... a) {
  std::thread t(
      [](auto fn, auto... args) {
        BudgetTake();
        fn(args...);
        BudgetGive();
      },
      std::forward<F>(f), std::forward<A>(a)...);
  BudgetCountThread();
  return t;
}

// Joins t, the caller's slot given back meanwhile.
void BudgetJoin(std::thread& t);

// Runs work(k) for k = 0 .. n - 1 at once: k = 0 on the calling thread, the
// others on threads of their own; returns when all are done.  A thread that
// cannot be started ends the run as every other thread failure does.
template <class Work>
void BudgetRun(int64_t n, const Work& work) {
  std::vector<std::thread> threads;
  try {
    for (int64_t k = 1; k < n; ++k) threads.push_back(BudgetThread(std::cref(work), k));
  } catch (const std::system_error&) {
    fail_thread();
  }
  work((int64_t)0);
  for (std::thread& t : threads) BudgetJoin(t);
}

// Waits on cv (lock held) until pred holds, the caller's slot given back
// meanwhile and taken again with the lock released.  Returns with the
// lock held; a predicate that another thread may make false again must be
// checked anew by the caller.
template <class P>
void BudgetWait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, P pred) {
  if (pred()) return;
  BudgetGive();
  cv.wait(lock, pred);
  lock.unlock();
  BudgetTake();
  lock.lock();
}
