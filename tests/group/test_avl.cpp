// The window tree: floor search, balance after inserts and deletes, and the
// key-ordered chain kept together with the node lists.
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "group_fixture.h"

namespace {

using namespace grouptest;

// Height of the subtree; fails the test on a wrong balance or key order.
int checked_height(const avl_node* n, int64_t lo, int64_t hi) {
  if (!n) return 0;
  EXPECT_GT(n->dist, lo);
  EXPECT_LT(n->dist, hi);
  const int hl = checked_height(n->left, lo, n->dist);
  const int hr = checked_height(n->right, n->dist, hi);
  EXPECT_EQ(n->bal, hr - hl) << "at key " << n->dist;
  EXPECT_LE(std::abs(hr - hl), 1) << "at key " << n->dist;
  return 1 + std::max(hl, hr);
}

void in_order(const avl_node* n, std::vector<int32_t>* out) {
  if (!n) return;
  in_order(n->left, out);
  out->push_back(n->dist);
  in_order(n->right, out);
}

std::vector<int32_t> keys_of(const avl_tree& T) {
  std::vector<int32_t> v;
  in_order(T.root, &v);
  return v;
}

void insert_keys(avl_tree* T, const std::vector<int32_t>& keys) {
  for (int32_t k : keys) {
    avl_node* n = avl_insert(T, k);
    ASSERT_EQ(n->dist, k);
  }
}

void delete_key(avl_tree* T, int32_t key) {
  ASSERT_NE(avl_find(T, key), nullptr);
  avl_delete(T);
  EXPECT_EQ(T->found, nullptr);
}

void delete_all(avl_tree* T) {
  while (T->root) delete_key(T, T->root->dist);
}

TEST(AvlTree, SearchReturnsExactFloorOrSmallest) {
  avl_tree T;
  avl_clear(&T);
  EXPECT_EQ(avl_search(&T, 7), nullptr);
  insert_keys(&T, {10, 20, 30});
  const struct {
    int32_t key, expected;
  } cases[] = {{20, 20}, {25, 20}, {5, 10}, {35, 30}, {10, 10}, {15, 10}, {-1000, 10}};
  for (const auto& c : cases) EXPECT_EQ(avl_search(&T, c.key)->dist, c.expected) << c.key;
  delete_all(&T);
}

TEST(AvlTree, IncreasingKeysBuildAPerfectTree) {
  avl_tree T;
  avl_clear(&T);
  insert_keys(&T, {1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(T.root->dist, 4);
  EXPECT_EQ(T.root->left->dist, 2);
  EXPECT_EQ(T.root->right->dist, 6);
  EXPECT_EQ(checked_height(T.root, INT64_MIN, INT64_MAX), 3);
  std::vector<const avl_node*> stack{T.root};
  while (!stack.empty()) {
    const avl_node* n = stack.back();
    stack.pop_back();
    EXPECT_EQ(n->bal, 0) << n->dist;
    if (n->left) stack.push_back(n->left);
    if (n->right) stack.push_back(n->right);
  }
  // Inserting an existing key returns its node and adds nothing.
  avl_node* four = T.root;
  EXPECT_EQ(avl_insert(&T, 4), four);
  EXPECT_EQ(keys_of(T).size(), 7u);
  delete_all(&T);
}

TEST(AvlTree, DeletingAnInnerNodePromotesItsSuccessor) {
  // Root 4 has a deep right subtree (successor 5 is a leftmost descendant);
  // node 2's right child 3 has no left child (the direct successor case).
  avl_tree T;
  avl_clear(&T);
  insert_keys(&T, {1, 2, 3, 4, 5, 6, 7});
  avl_node* five = T.root->right->left;
  ASSERT_EQ(five->dist, 5);
  delete_key(&T, 4);
  EXPECT_EQ(T.root, five);
  delete_key(&T, 2);
  EXPECT_EQ(T.root->left->dist, 3);
  EXPECT_EQ(keys_of(T), (std::vector<int32_t>{1, 3, 5, 6, 7}));
  checked_height(T.root, INT64_MIN, INT64_MAX);
  EXPECT_EQ(avl_find(&T, 4), nullptr);
  delete_all(&T);
}

TEST(AvlTree, DeletingRotatesWhenOneSideGetsTooShort) {
  // Removing 1 makes the left side of 4 two levels shorter than its right
  // side (6, 7, 8): a rotation brings 6 up, and later removals keep it there.
  avl_tree T;
  avl_clear(&T);
  insert_keys(&T, {4, 2, 6, 1, 5, 7, 8});
  delete_key(&T, 1);
  delete_key(&T, 2);
  EXPECT_EQ(keys_of(T), (std::vector<int32_t>{4, 5, 6, 7, 8}));
  EXPECT_EQ(T.root->dist, 6);
  checked_height(T.root, INT64_MIN, INT64_MAX);
  delete_all(&T);
}

// Many random insertions and removals of alignments through the window
// operations, checked against a map of key -> alignments after every step:
// balance, in-order keys, the prev/next chain and each node's end2 order.
TEST(AvlTree, RandomWindowOperationsKeepTreeChainAndListsConsistent) {
  testing::internal::CaptureStderr();
  Feature f;
  avl_clear(&f.T);
  std::mt19937 rng(12345);
  std::map<int32_t, std::vector<MA*>> ref;
  std::vector<MA*> live;
  for (int step = 0; step < 4000; ++step) {
    const bool insert = live.empty() || rng() % 100 < 55;
    if (insert) {
      const int32_t key = (int32_t)(rng() % 200) - 100;
      const int32_t end2 = 1000 + (int32_t)(rng() % 50);
      MA* ma = block(end2 + key - 10, end2 - 10, 10, 50);
      enter_window(&f, ma);
      ref[key].push_back(ma);
      live.push_back(ma);
    } else {
      const size_t i = rng() % live.size();
      MA* ma = live[i];
      live[i] = live.back();
      live.pop_back();
      list_MA* e = tree_q_delete(&f.T, ma);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->ma, ma);
      std::free(e->customer);
      std::free(e->producer);
      std::free(e);
      std::free(queue_extract_MA(&f.Q, ma));
      const int32_t key = ma->end1 - ma->end2;
      auto& v = ref[key];
      v.erase(std::find(v.begin(), v.end(), ma));
      if (v.empty()) ref.erase(key);
      FreeMA(ma);
    }

    checked_height(f.T.root, INT64_MIN, INT64_MAX);
    std::vector<int32_t> expected;
    for (const auto& kv : ref) expected.push_back(kv.first);
    ASSERT_EQ(keys_of(f.T), expected) << "step " << step;

    const avl_node* first = f.T.root;
    while (first && first->left) first = first->left;
    std::vector<int32_t> chain;
    const avl_node* prev = nullptr;
    for (const avl_node* n = first; n; prev = n, n = n->next) {
      ASSERT_EQ(n->prev, prev);
      chain.push_back(n->dist);
      size_t count = 0;
      for (const list_MA* e = n->list.head; e; e = e->next, ++count) {
        EXPECT_EQ(e->ma->end1 - e->ma->end2, n->dist);
        if (e->next) {
          EXPECT_LE(e->ma->end2, e->next->ma->end2);
        }
      }
      EXPECT_EQ(count, ref[n->dist].size());
    }
    ASSERT_EQ(chain, expected) << "step " << step;
  }
  clear_tree(&f);
  EXPECT_EQ(f.T.root, nullptr);
  EXPECT_EQ(f.Q.head, nullptr);
  for (MA* ma : live) FreeMA(ma);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
