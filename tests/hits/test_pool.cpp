// Pooled pending tuples: ids, reuse after reclaiming, hand-over to alignments.
#include <gtest/gtest.h>

#include "hits/records.h"
#include "hits_support.h"

namespace {

using hits_test::Worker;

// A run taken from the middle of a pooled chain becomes heap tuples under
// the alignment; the chain keeps its other tuples linked around it, and the
// pooled originals come back only once reclaimed.
TEST(TuplePool, AlignmentTakesHeapCopiesAndTheChainStaysLinked) {
  Worker w(0, 500);
  TuplePool pool;
  tuple* t1 = PoolCreateTuple(&pool, 60, 510, 10);
  tuple* t2 = PoolCreateTuple(&pool, 120, 520, 12);
  tuple* t3 = PoolCreateTuple(&pool, 130, 520, 5);
  tuple* t4 = PoolCreateTuple(&pool, 200, 530, 8);
  EXPECT_EQ(PoolTupleId(t1), 1u);
  EXPECT_EQ(PoolTupleAt(&pool, PoolTupleId(t3)), t3);
  tuplelist* tl = PoolStartTupleList(&pool, &w.f, t1);
  t1->next = t2, t2->next = t3, t3->next = t4;

  MA* m = PoolCreateMA(&pool, 88, 108, 100, 130, tl, t1, t2, t3, 77, &w.f);
  ASSERT_NE(m->tuples, t2);
  EXPECT_EQ(t1->next, t4);
  EXPECT_EQ(tl->tuples, t1);
  const tuple* c = m->tuples;
  EXPECT_EQ(c->pos, 120);
  EXPECT_EQ(c->diag, 20);
  EXPECT_EQ(c->size, 12);
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->next->pos, 130);
  EXPECT_EQ(c->next->next, nullptr);

  // Released tuples are not handed out before the reclaim...
  tuple* fresh = PoolCreateTuple(&pool, 1, 2, 3);
  EXPECT_EQ(PoolTupleId(fresh), 5u);
  // ... and are afterwards, before any new slab cell.
  tuplelist* prev = w.f.tl_head;
  tuplelist* cur = prev->next;
  PoolDeleteTupleList(&pool, &cur, &prev, &w.f.tl_tail);
  EXPECT_EQ(w.f.tl_tail, w.f.tl_head);
  PoolReclaim(&pool);
  for (int i = 0; i < 4; ++i) EXPECT_LE(PoolTupleId(PoolCreateTuple(&pool, 0, 0, 0)), 4u);
  EXPECT_EQ(PoolTupleId(PoolCreateTuple(&pool, 0, 0, 0)), 6u);
  PoolDestroy(&pool);
}

// Ids stay one-to-one with tuples across slab boundaries.
TEST(TuplePool, IdsNameTheirTuplesAcrossSlabs) {
  TuplePool pool;
  std::vector<tuple*> ts;
  for (uint32_t i = 0; i < kPoolSlab + 3; ++i) ts.push_back(PoolCreateTuple(&pool, (int32_t)i, 0, 0));
  for (uint32_t i = 0; i < ts.size(); i += 4099) {
    EXPECT_EQ(PoolTupleId(ts[i]), i + 1);
    EXPECT_EQ(PoolTupleAt(&pool, i + 1), ts[i]);
  }
  EXPECT_EQ(PoolTupleAt(&pool, kPoolSlab + 1)->pos, (int32_t)kPoolSlab);
  PoolDestroy(&pool);
}

}  // namespace
