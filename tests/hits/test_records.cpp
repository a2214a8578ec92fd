// Hit, chain and alignment records.
#include <gtest/gtest.h>

#include "hits/records.h"
#include "hits_support.h"

namespace {

using hits_test::Worker;

TEST(Records, StartTupleListAppendsAtTheTail) {
  Worker w;
  tuple* a = CreateTuple(10, 3, 4);
  tuple* b = CreateTuple(20, 5, 6);
  tuplelist* first = StartTupleList(&w.f, a);
  tuplelist* second = StartTupleList(&w.f, b);
  EXPECT_EQ(w.f.tl_head->next, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(w.f.tl_tail, second);
  EXPECT_EQ(second->tuples, b);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(b->next, nullptr);
}

// A tuple ending at 120 on sequence 2 and 100 on sequence 1 against a
// sequence 1 of 500 letters carries diagonal 520 while pending, 20 under
// its alignment.
TEST(Records, CreateMATakesARunAndRemovesTheOffset) {
  Worker w(0, 500);
  w.f.strand = 1;
  w.f.subject_chunk = 4;
  w.f.query_chunk = 2;
  tuple* t1 = w.make(50, 60, 10);
  tuple* t2 = w.make(88, 108, 12);
  tuple* t3 = w.make(95, 120, 5);
  tuplelist* tl = w.chain({t1, t2, t3});
  ASSERT_EQ(t2->diag, 520);

  MA* m = CreateMA(88, 108, 100, 125, tl, t1, t2, t3, 77, &w.f);
  EXPECT_EQ(tl->tuples, t1);
  EXPECT_EQ(t1->next, nullptr);
  EXPECT_EQ(m->tuples, t2);
  EXPECT_EQ(t2->next, t3);
  EXPECT_EQ(t3->next, nullptr);
  EXPECT_EQ(t2->diag, 20);
  EXPECT_EQ(t2->pos - t2->diag, 100);
  EXPECT_EQ(t1->diag, 510);  // left in the chain: unchanged
  EXPECT_EQ((int)m->reverse, 1);
  EXPECT_EQ(m->chunk, 4);
  EXPECT_EQ(m->query_chunk, 2);
  EXPECT_EQ(m->score, 77);
  EXPECT_EQ(m->start1, 88);
  EXPECT_EQ(m->end2, 125);
  EXPECT_EQ(w.f.ma_head, m);
  EXPECT_EQ(w.f.ma_tail, m);

  // A one-tuple run that is the whole chain leaves the node empty.
  MA* m2 = CreateMA(50, 60, 60, 70, tl, nullptr, t1, t1, 5, &w.f);
  EXPECT_EQ(tl->tuples, nullptr);
  EXPECT_EQ(m2->tuples, t1);
  EXPECT_EQ(t1->next, nullptr);
  EXPECT_EQ(w.f.ma_head, m);
  EXPECT_EQ(m->next, m2);
  EXPECT_EQ(w.f.ma_tail, m2);
  EXPECT_EQ(w.f.aligns_detected, 2u);
  EXPECT_EQ(w.f.tl_head->next, tl);  // the node stays until removed
}

TEST(Records, DeleteTuplesUnlinksARun) {
  Worker w;
  tuple* t[4];
  for (int i = 0; i < 4; ++i) t[i] = w.make(10 * i, 10 * i, 5);
  tuplelist* tl = w.chain({t[0], t[1], t[2], t[3]});
  DeleteTuples(tl, t[0], t[1], t[2]);
  EXPECT_EQ(tl->tuples, t[0]);
  EXPECT_EQ(t[0]->next, t[3]);
  DeleteTuples(tl, nullptr, t[0], t[3]);
  EXPECT_EQ(tl->tuples, nullptr);
}

TEST(Records, DeleteTupleListMovesTheTailBack) {
  Worker w;
  tuplelist* a = w.chain({w.make(0, 0, 5)});
  tuplelist* b = w.chain({w.make(9, 9, 5), w.make(20, 20, 5)});
  tuplelist* c = w.chain({w.make(40, 40, 5)});

  // A middle node: the tail stays.
  tuplelist* prev = a;
  tuplelist* cur = b;
  DeleteTupleList(&cur, &prev, &w.f.tl_tail);
  EXPECT_EQ(cur, c);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(w.f.tl_tail, c);
  // The last node: the tail moves to the previous one, then to the head.
  DeleteTupleList(&cur, &prev, &w.f.tl_tail);
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(w.f.tl_tail, a);
  prev = w.f.tl_head;
  cur = a;
  DeleteTupleList(&cur, &prev, &w.f.tl_tail);
  EXPECT_EQ(w.f.tl_tail, w.f.tl_head);
  EXPECT_EQ(w.f.tl_head->next, nullptr);
}

TEST(Records, PrintTupleWritesBothRanges) {
  tuple t{nullptr, 50, 10, 12};
  testing::internal::CaptureStdout();
  PrintTuple(&t);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\t tuple : [(       28,       40),(       38,       50)] \t diag :        10 \t size "
            ":        12 \n");
}

}  // namespace
