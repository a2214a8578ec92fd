#include "group/regroup.h"

#include <algorithm>
#include <cstdlib>

#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "group/avl.h"
#include "group/tables.h"
#include "hits/records.h"

namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

int32_t end1_of(const tuple* x) { return x->pos - x->diag; }
int32_t end2_of(const tuple* x) { return x->pos; }

void free_chain(tuple* t, const tuple* stop) {
  while (t != stop) {
    tuple* next = t->next;
    std::free(t);
    t = next;
  }
}

void free_element(list_MA* e) {
  std::free(e->customer);
  std::free(e->producer);
  std::free(e);
}

void table_replace(table_MA* table, const list_MA* from, list_MA* to) {
  const int i = table_MA_find(table, from);
  if (i >= 0) table->elem[i] = to;
}

void table_remove_if_present(table_MA* table, const list_MA* partner) {
  const int i = table_MA_find(table, partner);
  if (i >= 0) table_MA_delete(table, table->elem[i]);
}

// Joins O's chain (from its first tuple a) to N's chain (from b): finds the
// tuple pair (y in O, x in N) where the chains meet. False when none fits.
bool join_point(tuple* a, tuple* b, tuple** y_out, tuple** x_out) {
  if (end1_of(a) <= end1_of(b) && end2_of(a) <= end2_of(b)) {
    tuple* s = a;
    while (s->next && end1_of(s->next) <= end1_of(b) && end2_of(s->next) <= end2_of(b)) s = s->next;

    // The first pair met is (s, b): s never ends after b. Starting the best
    // product at 524288 makes a pair count only at or below 524287.
    tuple* best_y = nullptr;
    tuple* best_x = nullptr;
    int64_t best = 524288;
    tuple* x = b;
    for (tuple* y = s; y; y = y->next) {
      while (x && (end1_of(x) < end1_of(y) || end2_of(x) < end2_of(y))) x = x->next;
      if (!x) break;
      const int64_t p1 = (int64_t)end1_of(x) - end1_of(y) - x->size;
      const int64_t p2 = (int64_t)end2_of(x) - end2_of(y) - x->size;
      if (p1 <= 0 || p2 <= 0) {
        best = 0;
        best_y = y;
        best_x = x;
      } else if (p1 * p2 < best) {
        best = p1 * p2;
        best_y = y;
        best_x = x;
      }
    }
    if (!best_y) return false;
    *y_out = best_y;
    *x_out = best_x;
    return true;
  }
  tuple* x = b;
  while (x && !(end1_of(x) >= end1_of(a) && end2_of(x) >= end2_of(a))) x = x->next;
  if (!x) return false;
  *y_out = a;
  *x_out = x;
  return true;
}

// Cuts O's chain after y and N's before x, trims x so that it starts at or
// after y's end, and splices: O = O[..y] + N[x..]. The cut tuples are freed.
void splice_chains(MA* N, tuple* y, tuple* x) {
  free_chain(y->next, nullptr);
  free_chain(N->tuples, x);
  // x ends at or after y on both sequences, so the trimmed size is >= 0.
  const int32_t room = std::min(end1_of(x) - end1_of(y), end2_of(x) - end2_of(y));
  x->size = std::max(0, std::min(x->size, room));
  y->next = x;
  N->tuples = nullptr;
}

// Releases a tree element that leaves the window unjoined. Its successors
// have already forgotten it; predecessors that are still in the window
// (they end at or after it) must forget it too, or they would keep a
// pointer to freed memory.
void drop_element(list_MA* t) {
  for (int i = 0; i < t->producer->count; ++i) table_MA_delete(t->producer->elem[i]->customer, t);
  free_element(t);
}

// Merges N (tree element l, the best successor of t) into O (element t).
void join(list_MA* t, list_MA* l, MA* O, MA* N, Feature* f) {
  ++f->aligns_linked;
  const int64_t fcost = (int64_t)gp_gap_extend *
                        abs64(((int64_t)N->start1 - N->start2) - ((int64_t)O->end1 - O->end2));
  const int64_t m = abs64((int64_t)gp_max_cost *
                          std::min((int64_t)N->start1 - O->end1, (int64_t)N->start2 - O->end2));
  list_MA* nq = queue_extract_MA(&f->Q, N);
  if (nq) {
    if (nq->customer) warning("window_deleter : list_MA_pac->customer is not empty");
    if (nq->producer) warning("window_deleter : list_MA_pac->customer is not empty");
    std::free(nq);
  }
  const int64_t score = (int64_t)O->score + N->score + fcost + gp_gap_open - m;
  O->score = (int32_t)std::clamp<int64_t>(score, INT32_MIN, INT32_MAX);
  O->end1 = N->end1;
  O->end2 = N->end2;

  for (int i = 1; i < t->customer->count; ++i) table_MA_delete(t->customer->elem[i]->producer, t);
  for (int i = 1; i < l->producer->count; ++i) table_MA_delete(l->producer->elem[i]->customer, l);
  std::free(t->customer);
  std::free(l->producer);
  t->customer = l->producer = nullptr;
  // A link back from N to O would make the joined alignment its own partner.
  table_remove_if_present(l->customer, t);
  table_remove_if_present(t->producer, l);

  list_MA* e = window_enter(O, f, false);
  // N's customer table still holds N's last tuple: the joined chain ends there.
  e->customer = l->customer;
  e->producer = t->producer;
  // O's predecessors still in the window now point at the joined element.
  for (int i = 0; i < e->producer->count; ++i) table_replace(e->producer->elem[i]->customer, t, e);
  // Snapshot: the updates below must not change the list being walked.
  const table_MA successors = *e->customer;
  for (int i = 0; i < successors.count; ++i) {
    list_MA* w = successors.elem[i];
    table_MA_delete(w->producer, l);
    table_MA_insert(w->producer, e, O->score, w);
  }
  link_MA(e, f);
  std::free(t);
  std::free(l);
}

// Tries t's successors best first; true when O was joined with one.
bool join_best_successor(list_MA* t, MA* O, Feature* f) {
  for (;;) {
    table_MA* cust = t->customer;
    if (cust->count == 0) return false;
    list_MA* c = cust->elem[0];
    if (c->producer->count == 0 || c->producer->elem[0] != t) {
      for (int i = 0; i < cust->count; ++i) table_MA_delete(cust->elem[i]->producer, t);
      return false;
    }
    MA* N = c->ma;
    tuple* y;
    tuple* x;
    if (!join_point(O->tuples, N->tuples, &y, &x)) {
      table_MA_delete(cust, c);
      table_MA_delete(c->producer, t);
      continue;
    }
    list_MA* l = tree_q_delete(&f->T, N);
    if (!l) {
      // Cannot happen while the tree is consistent (c is N's element); give
      // up on this successor rather than touch a half-removed element.
      table_MA_delete(cust, c);
      table_MA_delete(c->producer, t);
      continue;
    }
    splice_chains(N, y, x);
    join(t, l, O, N, f);
    return true;
  }
}

// W = (int)(W * coefficient) + 1, or a value above any window bound when the
// product leaves the 32-bit range.
int64_t next_window(int64_t W) {
  const double p = (double)W * gp_window;
  if (p >= (double)INT32_MAX) return (int64_t)INT32_MAX + 1;
  return (int64_t)p + 1;
}

}  // namespace

list_MA* window_enter(MA* ma, Feature* f, bool tables) {
  list_MA* q = queue_push_and_sort_MA(&f->Q, ma, nullptr);
  const int32_t key = ma->end1 - ma->end2;
  avl_node* neighbour = avl_search(&f->T, key);
  avl_node* d = avl_insert(&f->T, key);
  list_MA* e;
  if (!d->list.head) {
    e = new_data(d, neighbour, q);
    if (!tables) {
      std::free(e->customer);
      std::free(e->producer);
      e->customer = e->producer = nullptr;
    }
  } else {
    e = queue_push_and_sort_MA(&d->list, ma, q);
    if (tables) {
      e->customer = table_MA_new("l->customer", "\"main_regroup\"()");
      e->producer = table_MA_new("l->producer", "\"main_regroup\"()");
    }
  }
  if (tables) e->customer->chain_end = last_tuple(ma->tuples);
  return e;
}

void window_deleter(int64_t limit, Feature* f) {
  while (f->Q.head && f->Q.head->ma->end2 < limit) {
    MA* O = f->Q.head->ma;
    list_MA* t = tree_q_delete(&f->T, O);
    std::free(queue_pop_MA(&f->Q));
    if (!t) {
      warning("window_deleter : missing list_MA_left in T ");
      continue;
    }
    if (!join_best_successor(t, O, f)) drop_element(t);
  }
}

void clear_tree(Feature* f) {
  avl_tree* T = &f->T;
  while (T->root) {
    avl_node* root = T->root;
    list_MA* head = root->list.head;
    list_MA* e = nullptr;
    if (head) {
      MA* A = head->ma;
      list_MA* q = queue_extract_MA(&f->Q, A);
      if (q)
        std::free(q);
      else
        warning("clear_tree() : missing prod_and_cust in Q ");
      e = tree_q_delete(T, A);
      if (!e) warning("clear_tree() : missing prod_and_cust in T ");
    }
    if (!e && T->root == root) {
      // The root's key disagrees with its first alignment: take that element
      // off the root directly so that the loop still shrinks the tree.
      e = queue_pop_MA(&root->list);
      if (!root->list.head) {
        unlink_dist_node(root);
        avl_find(T, root->dist);
        avl_delete(T);
      }
    }
    if (e) free_element(e);
  }
  avl_clear(T);
  // Whatever is still queued has no tree element any more.
  while (list_MA* q = queue_pop_MA(&f->Q)) std::free(q);
}

MA* main_regroup(MA* first, Feature* f) {
  avl_clear(&f->T);
  f->Q.head = f->Q.tail = nullptr;
  f->win_limit = 0;
  const int32_t chunk = first->chunk;
  const int32_t W = f->win_size;

  MA* N = first;
  for (; N && N->chunk == chunk; N = N->next) {
    list_MA* e = window_enter(N, f, true);
    link_MA(e, f);
    const int32_t limit = N->start2 - W;
    if (limit > f->win_limit) {
      f->win_limit = limit;
      window_deleter(limit, f);
    }
    ++f->aligns_postprocessed;
  }
  MA* const after = N;

  f->win_limit = gv_seq[1].size;
  window_deleter(gv_seq[1].size, f);
  clear_tree(f);

  // Absorbed alignments (empty chains) leave the list. f->ma_tail holds the
  // last kept alignment before the run (null when the run starts the list),
  // so the list is relinked around an absorbed first alignment as well.
  MA* kept = f->ma_tail;
  for (MA* cur = first; cur != after;) {
    MA* next = cur->next;
    if (!cur->tuples) {
      if (cur == first) warning("main_regroup() : prev_MA undefined");
      if (kept)
        kept->next = next;
      else
        f->ma_head = next;
      FreeMA(cur);
    } else {
      kept = cur;
      f->ma_tail = cur;
    }
    cur = next;
  }
  return after;
}

void regroup_MA_list(Feature* f) {
  f->ma_tail->next = nullptr;
  // No window size qualifies when the bounds are crossed: no pass at all.
  if (gp_window <= 1.0 || gp_win_min > gp_win_max) return;

  MA* before = nullptr;  // last kept alignment ahead of the current run
  MA* run = f->ma_head;
  while (run) {
    MA* after = nullptr;
    for (int64_t W = gp_win_min; W <= gp_win_max; W = next_window(W)) {
      f->win_size = (int32_t)W;
      f->ma_tail = before;
      after = main_regroup(run, f);
      run = before ? before->next : f->ma_head;
    }
    before = f->ma_tail;
    run = after;
  }
  f->ma_tail->next = nullptr;
}
