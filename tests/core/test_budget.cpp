// The work slots: never more holders than slots, whatever the threads do,
// and no deadlock when holders wait for one another.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/budget.h"

namespace {

// Threads inside a slot, counted by the test itself beside the budget's
// own mark.
struct Inside {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  void enter() {
    const int n = now.fetch_add(1) + 1;
    int m = most.load();
    while (n > m && !most.compare_exchange_weak(m, n)) {
    }
  }
  void leave() { now.fetch_sub(1); }
};

TEST(Budget, NeverMoreHoldersThanSlots) {
  for (const int slots : {1, 2, 3}) {
    BudgetStart(slots);
    Inside inside;
    inside.enter();  // this thread holds a slot from the start
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0, finished = 0;
    auto worker = [&](int k) {
      inside.enter();
      volatile unsigned sink = 0;
      for (int round = 0; round < 20; ++round) {
        for (unsigned i = 0; i < 20000; ++i) sink = sink + i * (unsigned)k;
        if (round == 10) {
          // Every thread waits for all the others to arrive, its slot
          // given back meanwhile.
          inside.leave();
          std::unique_lock<std::mutex> lock(m);
          arrived += 1;
          cv.notify_all();
          BudgetWait(cv, lock, [&] { return arrived == 12; });
          lock.unlock();
          inside.enter();
        }
        if (round % 3 == 2) {
          inside.leave();
          BudgetYield();
          inside.enter();
        }
      }
      inside.leave();
      std::lock_guard<std::mutex> guard(m);
      finished += 1;
      cv.notify_all();
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 12; ++k) threads.push_back(BudgetThread(worker, k));
    inside.leave();
    for (std::thread& t : threads) BudgetJoin(t);
    EXPECT_EQ(finished, 12);
    EXPECT_LE(inside.most.load(), slots) << slots << " slots";
    EXPECT_LE(BudgetHighWater(), slots) << slots << " slots";
    EXPECT_GE(BudgetHighWater(), inside.most.load());
    EXPECT_EQ(BudgetThreadsStarted(), 13);
  }
}

// Each thread waits for the one started after it: with one slot, a waiter
// that kept its slot would stop them all.
TEST(Budget, WaitersGiveTheirSlots) {
  BudgetStart(1);
  constexpr int kThreads = 8;
  std::mutex m;
  std::condition_variable cv;
  std::vector<bool> done(kThreads, false);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.push_back(BudgetThread([&, k] {
      std::unique_lock<std::mutex> lock(m);
      if (k + 1 < kThreads) BudgetWait(cv, lock, [&] { return (bool)done[k + 1]; });
      done[k] = true;
      cv.notify_all();
    }));
  // This thread waits too, for the first.
  {
    std::unique_lock<std::mutex> lock(m);
    BudgetWait(cv, lock, [&] { return (bool)done[0]; });
  }
  for (std::thread& t : threads) BudgetJoin(t);
  EXPECT_EQ(BudgetHighWater(), 1);
}

}  // namespace
