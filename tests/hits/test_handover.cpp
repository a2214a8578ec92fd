// Chains walked anywhere and committed in order give what chaining each
// chain in turn with the threshold in force gives: alignments, -O counts,
// threshold and messages.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hits/chain.h"
#include "hits/handover.h"
#include "hits_support.h"

namespace {

using hits_test::codes;
using hits_test::Worker;

class Handover : public testing::Test {
 protected:
  void SetUp() override {
    hits_test::default_search_parameters();
    gp_nbO = 3;  // the threshold rises several times over these chains
  }
  void TearDown() override { gp_nbO = 1000000; }
};

// Sequence 2 is sequence 1 with one letter in eight changed.
struct Related {
  std::vector<uint8_t> s1, s2;
  explicit Related(uint32_t seed) {
    std::mt19937 rng(seed);
    std::string a = hits_test::random_dna(rng, 6000), b = a;
    for (char& c : b)
      if (rng() % 8 == 0) c = "ACGT"[(std::string("ACGT").find(c) + 1 + rng() % 3) % 4];
    s1 = codes(a), s2 = codes(b);
  }
};

// Chains of one to three tuples along the common diagonal, some shifted by
// a letter, in sequence order; the same list for the same seed.
std::vector<tuplelist*> make_chains(Worker& w, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<tuplelist*> out;
  for (int32_t x = 200; x < 5600; x += 60 + (int32_t)(rng() % 40)) {
    std::vector<tuple*> ts;
    int32_t at = x;
    for (int n = 1 + (int)(rng() % 3); n > 0; --n) {
      const int32_t size = 8 + (int32_t)(rng() % 20), shift = (int32_t)(rng() % 3) - 1;
      ts.push_back(w.make(at, at + shift, size));
      at += size + (int32_t)(rng() % 30);
    }
    tuplelist* tl = w.chain({ts[0]});
    for (size_t i = 1; i < ts.size(); ++i) ts[i - 1]->next = ts[i];
    out.push_back(tl);
  }
  return out;
}

struct Outcome {
  std::vector<std::array<int32_t, 5>> alignments;
  std::vector<int64_t> counts;
  int32_t threshold;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(const Worker& w, std::string err) {
  Outcome o{{}, std::vector<int64_t>(w.macount, w.macount + 32),
            w.f.min_score.load(), std::move(err)};
  for (const MA* m = w.f.ma_head; m; m = m->next)
    o.alignments.push_back({m->start1, m->start2, m->end1, m->end2, m->score});
  return o;
}

// Each chain in turn, the threshold read live.
Outcome chained_in_turn(const Related& q, int32_t threshold) {
  Worker w(threshold);
  testing::internal::CaptureStderr();
  for (tuplelist* tl : make_chains(w, 5))
    ExtendTupleList(tl, q.s1.data(), 6000, q.s2.data(), 6000, &w.f);
  return outcome(w, testing::internal::GetCapturedStderr());
}

TEST_F(Handover, ReplayFromALowerFloorMatchesChainingInTurn) {
  const Related q(17);
  const Outcome want = chained_in_turn(q, 60);
  ASSERT_GE(want.alignments.size(), 3u);
  ASSERT_NE(want.threshold, 60);  // the replay has raises to reproduce
  for (int32_t floor : {60, 0, -1000}) {
    Worker w(60);
    ChainLog log;
    for (tuplelist* tl : make_chains(w, 5))
      WalkTupleList(tl, q.s1.data(), 6000, q.s2.data(), 6000, 0, floor, &w.f, nullptr, &log);
    testing::internal::CaptureStderr();
    CommitChainLog(&log, &w.f, 0);
    EXPECT_EQ(outcome(w, testing::internal::GetCapturedStderr()), want) << floor;
  }
}

TEST_F(Handover, BatchesWalkedByChainingThreadsCommitInOrder) {
  const Related q(23);
  const Outcome want = chained_in_turn(q, 60);
  Worker w(60);
  std::vector<tuplelist*> chains = make_chains(w, 5);
  // The batches own their chains: off the worker's list.
  w.f.tl_head->next = nullptr;
  w.f.tl_tail = w.f.tl_head;
  std::vector<ChainBatch> batches(chains.size() / 3 + 1);
  for (size_t i = 0; i < chains.size(); ++i) {
    ChainBatch& b = batches[i / 3];
    chains[i]->next = b.chains;  // reversed below
    b.chains = chains[i];
    b.count += 1;
  }
  ChainPoolStart(3);
  for (ChainBatch& b : batches) {
    tuplelist* in_order = nullptr;
    while (b.chains) {
      tuplelist* n = b.chains->next;
      b.chains->next = in_order;
      in_order = b.chains;
      b.chains = n;
    }
    b.chains = in_order;
    b.seq1 = q.s1.data(), b.L1 = 6000, b.seq2 = q.s2.data(), b.L2 = 6000;
    b.floor = 60;
    ChainPoolSubmit(&b);
  }
  testing::internal::CaptureStderr();
  for (ChainBatch& b : batches) {
    ChainPoolWait(&b);
    CommitChainLog(&b.log, &w.f, 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ChainPoolStop();
  EXPECT_EQ(outcome(w, err), want);
}

// The turn goes from a chunk to the next one searched, and a waiter
// resumes only then.
TEST_F(Handover, TurnFollowsTheSearchedChunks) {
  const int32_t after[] = {2, 2, 5, 5, 5};
  CommitTurn t;
  t.after = after;
  EXPECT_TRUE(TurnHeld(&t, 0));
  EXPECT_FALSE(TurnHeld(&t, 2));
  std::atomic<bool> resumed{false};
  std::thread waiter([&] {
    TurnWait(&t, 2);
    resumed.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(resumed.load());
  TurnPass(&t, 0);
  waiter.join();
  EXPECT_TRUE(resumed.load());
  EXPECT_TRUE(TurnHeld(&t, 2));
  TurnPass(&t, 2);
  EXPECT_TRUE(TurnHeld(&t, 5));
  EXPECT_TRUE(TurnHeld(nullptr, 7));  // a worker without turns always commits
}

}  // namespace
