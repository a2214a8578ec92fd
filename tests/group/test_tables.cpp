// Link tables, queues and the linking test of the regrouping window.
#include <string>
#include <vector>

#include "group_fixture.h"

namespace {

using namespace grouptest;

// A tree element with its two tables, standing for nothing else.
struct Elem {
  table_MA customer{};
  table_MA producer{};
  list_MA e{};
  Elem() {
    e.customer = &customer;
    e.producer = &producer;
  }
};

std::vector<int32_t> scores(const table_MA& t) {
  return std::vector<int32_t>(t.score, t.score + t.count);
}

TEST(TableMA, KeepsDescendingScoresWithTiesInArrivalOrder) {
  Elem owner, p[4];
  const int32_t s[4] = {5, 9, 7, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table_MA_insert(&owner.customer, &p[i].e, s[i], &owner.e), 1);
  EXPECT_EQ(scores(owner.customer), (std::vector<int32_t>{9, 9, 7, 5}));
  const list_MA* order[4] = {&p[1].e, &p[3].e, &p[2].e, &p[0].e};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(owner.customer.elem[i], order[i]) << i;
}

// A full table refuses a fifth score equal to its smallest and evicts the
// smallest for a higher one; the evicted partner forgets the owner on the
// reciprocal side, whichever of the owner's two tables was full.
TEST(TableMA, FullTableRefusesEqualAndEvictsReciprocally) {
  for (const bool producer_side : {true, false}) {
    SCOPED_TRACE(producer_side ? "producer table" : "customer table");
    Elem owner, p[5];
    table_MA* table = producer_side ? &owner.producer : &owner.customer;
    auto reciprocal = [&](Elem& x) -> table_MA* { return producer_side ? &x.customer : &x.producer; };
    const int32_t s[4] = {40, 30, 20, 10};
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(table_MA_insert(table, &p[i].e, s[i], &owner.e), 1);
      ASSERT_EQ(table_MA_insert(reciprocal(p[i]), &owner.e, s[i], &p[i].e), 1);
    }
    EXPECT_EQ(table_MA_insert(table, &p[4].e, 10, &owner.e), 0);
    EXPECT_EQ(scores(*table), (std::vector<int32_t>{40, 30, 20, 10}));
    EXPECT_EQ(reciprocal(p[3])->count, 1);

    EXPECT_EQ(table_MA_insert(table, &p[4].e, 25, &owner.e), 1);
    EXPECT_EQ(scores(*table), (std::vector<int32_t>{40, 30, 25, 20}));
    EXPECT_EQ(table->elem[2], &p[4].e);
    EXPECT_EQ(reciprocal(p[3])->count, 0);
    EXPECT_EQ(reciprocal(p[2])->count, 1);
  }
}

TEST(TableMA, EvictionFromAForeignTableOnlyWarns) {
  Elem owner, p[5];
  table_MA foreign{};
  for (int i = 0; i < 4; ++i) table_MA_insert(&foreign, &p[i].e, 10 - i, &owner.e);
  testing::internal::CaptureStderr();
  EXPECT_EQ(table_MA_insert(&foreign, &p[4].e, 50, &owner.e), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"table_MA_insert() : missing l in concurrent list\" \n");
  EXPECT_EQ(foreign.elem[0], &p[4].e);
}

TEST(TableMA, DeleteShiftsLaterEntriesUpWithTheirScores) {
  Elem owner, p[4];
  for (int i = 0; i < 4; ++i) table_MA_insert(&owner.customer, &p[i].e, 40 - 10 * i, &owner.e);
  EXPECT_EQ(table_MA_delete(&owner.customer, &p[1].e), 1);
  EXPECT_EQ(scores(owner.customer), (std::vector<int32_t>{40, 20, 10}));
  EXPECT_EQ(owner.customer.elem[0], &p[0].e);
  EXPECT_EQ(owner.customer.elem[1], &p[2].e);
  EXPECT_EQ(owner.customer.elem[2], &p[3].e);
  EXPECT_EQ(owner.customer.elem[3], nullptr);
  EXPECT_EQ(owner.customer.score[3], 0);

  testing::internal::CaptureStderr();
  table_MA_delete(&owner.customer, &p[1].e);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"table_MA_delete() element not found\" \n");
  EXPECT_EQ(owner.customer.count, 3);
}

TEST(QueueMA, KeepsEnd2OrderWithEqualEndsInArrivalOrder) {
  const int32_t ends[] = {50, 20, 50, 10, 60, 20};
  std::vector<MA> mas(6);
  ma_queue q{nullptr, nullptr};
  for (int i = 0; i < 6; ++i) {
    mas[i].end2 = ends[i];
    queue_push_and_sort_MA(&q, &mas[i], nullptr);
  }
  std::vector<MA*> order;
  for (list_MA* e = q.head; e; e = e->next) order.push_back(e->ma);
  EXPECT_EQ(order, (std::vector<MA*>{&mas[3], &mas[1], &mas[5], &mas[0], &mas[2], &mas[4]}));
  EXPECT_EQ(q.tail->ma, &mas[4]);

  std::free(queue_extract_MA(&q, &mas[4]));  // the tail
  EXPECT_EQ(q.tail->ma, &mas[2]);
  EXPECT_EQ(q.tail->next, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(queue_extract_MA(&q, &mas[4]), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"queue_extract_MA() : missing MA in the queue\" \n");
  int popped = 0;
  while (list_MA* e = queue_pop_MA(&q)) {
    std::free(e);
    ++popped;
  }
  EXPECT_EQ(popped, 5);
  EXPECT_EQ(q.tail, nullptr);
  EXPECT_EQ(queue_pop_MA(&q), nullptr);
}

class LinkMA : public GroupParams {
 protected:
  Feature f;
  std::vector<MA*> mas;
  void SetUp() override {
    GroupParams::SetUp();
    avl_clear(&f.T);
  }
  void TearDown() override {
    clear_tree(&f);
    for (MA* m : mas) FreeMA(m);
    GroupParams::TearDown();
  }
  list_MA* enter(MA* m) {
    mas.push_back(m);
    return enter_window(&f, m);
  }
};

// O ends at (1000 + 100, 1000 + 100); N starts g1 / g2 letters later.
struct GapCase {
  int32_t g1, g2, score;
  bool linked;
  int32_t link_score;
};

TEST_F(LinkMA, ScoreGapLimitAndTupleDistanceDecideTheLink) {
  const GapCase cases[] = {
      // Default costs, scores 100: B = 100 + 100 - 16 - 5 * 50 = -66 is no
      // link, B = 200 - 16 - 50 = 134 is.
      {50, 50, 100, false, 0},
      {10, 10, 100, true, 134},
      // A gap of 131072 / 13 = 10082 or more on either sequence is refused.
      {10081, 10081, 1000000, true, 2000000 - 16 - 5 * 10081},
      {10082, 10082, 1000000, false, 0},
      {10, 10082, 1000000, false, 0},
      {10082, 10, 1000000, false, 0},
      {10, 10081, 1000000, true, 2000000 - 16 - 4 * 10071 - 50},
      // (|u2 - u1| + 13) * min(u1, u2) above 131072 is refused.
      {100, 2000, 1000000, false, 0},
      {50, 2000, 1000000, true, 2000000 - 16 - 4 * 1950 - 250},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "g1 " << c.g1 << " g2 " << c.g2);
    list_MA* eo = enter(block(1000, 1000, 100, c.score));
    list_MA* en = enter(block(1100 + c.g1, 1100 + c.g2, 100, c.score));
    link_MA(en, &f);
    ASSERT_EQ(eo->customer->count, c.linked ? 1 : 0);
    ASSERT_EQ(en->producer->count, c.linked ? 1 : 0);
    if (c.linked) {
      EXPECT_EQ(eo->customer->elem[0], en);
      EXPECT_EQ(en->producer->elem[0], eo);
      EXPECT_EQ(eo->customer->score[0], c.link_score);
      EXPECT_EQ(en->producer->score[0], c.link_score);
    }
    EXPECT_EQ(en->customer->count, 0);
    EXPECT_EQ(eo->producer->count, 0);
    clear_tree(&f);
  }
}

// With score 100 the walk reaches d = 16/4 + 100/4 + 1 = 30 diagonals each
// way from N's start diagonal, nearest first; every element of a visited
// node, N itself included, is one grouping test.
TEST_F(LinkMA, VisitsOnlyNodesWithinReachOfTheStartDiagonal) {
  const int32_t diags[] = {-31, -30, 29, 30, 31};
  for (int32_t dg : diags) enter(block(5000 + dg, 5000, 50, 100));
  enter(block(5029, 5000, 40, 100));  // a second alignment ending on diagonal 29
  list_MA* en = enter(block(9000, 9000, 100, 100));
  link_MA(en, &f);
  EXPECT_EQ(f.grouping_tests, 5u);  // N, 29 (two), -30, 30
  EXPECT_EQ(en->producer->count, 0);

  f.grouping_tests = 0;
  clear_tree(&f);
  list_MA* alone = enter(block(0, 0, 100, 100));
  link_MA(alone, &f);
  EXPECT_EQ(f.grouping_tests, 1u);
  EXPECT_EQ(alone->producer->count, 0);
  EXPECT_EQ(alone->customer->count, 0);
}

TEST_F(LinkMA, NewDataChainsNodesAroundItsNeighbour) {
  enter(block(100, 0, 10, 50));   // key 100
  enter(block(300, 0, 10, 50));   // key 300
  enter(block(0, 0, 10, 50));     // key 0: in front of the smallest
  enter(block(200, 0, 10, 50));   // key 200: after its floor 100
  enter(block(400, 0, 10, 50));   // key 400: after the largest
  const avl_node* n = avl_search(&f.T, -1);
  std::vector<int32_t> keys;
  for (const avl_node* p = nullptr; n; p = n, n = n->next) {
    EXPECT_EQ(n->prev, p);
    keys.push_back(n->dist);
  }
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 100, 200, 300, 400}));
}

TEST_F(LinkMA, TreeQDeleteWarnsForAMissingKey) {
  MA* stray = block(7, 0, 10, 50);
  mas.push_back(stray);
  testing::internal::CaptureStderr();
  EXPECT_EQ(tree_q_delete(&f.T, stray), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"tree_q_delete() searched element not found : data empty\" \n");
}

}  // namespace
