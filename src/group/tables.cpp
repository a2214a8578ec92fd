/*
 * Keeps alignments in lists ordered by end2 and in tree nodes keyed by end diagonal (end1 - end2),
 * and records which alignments could follow which. new_data opens a node and threads it into a
 * list ordered by diagonal; link_MA walks that list outwards and scores each candidate
 * predecessor. A link lives twice with one score, in the predecessor's customer table and the
 * successor's producer table, so insertion, eviction and deletion must touch both sides.
 */
#include "group/tables.h"

#include <algorithm>
#include <cstdlib>

#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "group/avl.h"

// --- queues ---------------------------------------------------------------

list_MA* queue_push_and_sort_MA(ma_queue* list, MA* ma, list_MA* queue_elem) {
  list_MA* n = (list_MA*)xmalloc(sizeof(list_MA), "new_list_MA", "\"queue_push_and_sort_MA\"()");
  n->ma = ma;
  n->queue_elem = queue_elem;
  n->customer = nullptr;
  n->producer = nullptr;
  // Searching from the tail is short when alignments arrive in rising end2. Equal ends keep
  // arrival order: a new 20 among 10, 20, 30 lands between the old 20 and 30.
  list_MA* after = list->tail;
  while (after && after->ma->end2 > ma->end2) after = after->prev;
  n->prev = after;
  if (after) {
    n->next = after->next;
    after->next = n;
  } else {
    n->next = list->head;
    list->head = n;
  }
  if (n->next)
    n->next->prev = n;
  else
    list->tail = n;
  return n;
}

static void queue_unlink(ma_queue* list, list_MA* e) {
  if (e->prev)
    e->prev->next = e->next;
  else
    list->head = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    list->tail = e->prev;
  e->next = e->prev = nullptr;
}

// Matches by address, not by coordinates. The element is unlinked but not freed, so it passes to
// the caller; a miss warns and gives null.
list_MA* queue_extract_MA(ma_queue* list, MA* ma) {
  for (list_MA* e = list->head; e; e = e->next) {
    if (e->ma == ma) {
      queue_unlink(list, e);
      return e;
    }
  }
  warning("queue_extract_MA() : missing MA in the queue");
  return nullptr;
}

list_MA* queue_pop_MA(ma_queue* list) {
  list_MA* e = list->head;
  if (e) queue_unlink(list, e);
  return e;
}

// --- link tables ----------------------------------------------------------

void table_MA_init(table_MA* table) { *table = table_MA{}; }

table_MA* table_MA_new(const char* variable, const char* function) {
  return (table_MA*)xcalloc(1, sizeof(table_MA), variable, function);
}

int table_MA_find(const table_MA* table, const list_MA* partner) {
  for (int i = 0; i < table->count; ++i)
    if (table->elem[i] == partner) return i;
  return -1;
}

// Keeps scores in descending order, so a full table's weakest link is its last. Returns 0, with
// nothing changed, when the table is full and the score does not beat that one; a tie is refused
// too.
int table_MA_insert(table_MA* table, list_MA* partner, int32_t score, list_MA* owner) {
  int i;
  if (table->count < TABLE_MA_SIZE) {
    i = table->count++;
  } else {
    i = TABLE_MA_SIZE - 1;
    if (table->score[i] >= score) return 0;
    list_MA* evicted = table->elem[i];
    table->elem[i] = partner;
    table->score[i] = score;
    // The evicted partner still lists owner in its opposite table. That back link must go too, or
    // it would outlive this side of the pair.
    if (table == owner->producer)
      table_MA_delete(evicted->customer, owner);
    else if (table == owner->customer)
      table_MA_delete(evicted->producer, owner);
    else
      warning("table_MA_insert() : missing l in concurrent list");
  }
  table->elem[i] = partner;
  table->score[i] = score;
  // Equal scores stay in insertion order: 80 entering 90, 80, 50 stops behind the old 80.
  for (; i > 0 && table->score[i - 1] < table->score[i]; --i) {
    std::swap(table->score[i - 1], table->score[i]);
    std::swap(table->elem[i - 1], table->elem[i]);
  }
  return 1;
}

int table_MA_delete(table_MA* table, list_MA* partner) {
  const int i = table_MA_find(table, partner);
  if (i < 0) {
    warning("table_MA_delete() element not found");
    return 1;
  }
  // Closing the gap by shifting keeps the descending order that insertion relies on.
  for (int j = i + 1; j < table->count; ++j) {
    table->score[j - 1] = table->score[j];
    table->elem[j - 1] = table->elem[j];
  }
  --table->count;
  table->score[table->count] = 0;
  table->elem[table->count] = nullptr;
  return 1;
}

// --- tree elements --------------------------------------------------------

list_MA* new_data(avl_node* d, avl_node* neighbour, list_MA* queue_elem) {
  list_MA* first = (list_MA*)xmalloc(sizeof(list_MA), "first", "\"new_data()\"()");
  first->ma = queue_elem->ma;
  first->next = first->prev = nullptr;
  // Recorded for completeness; nothing reads it once the queue element is gone.
  first->queue_elem = queue_elem;
  first->customer = table_MA_new("first->customer", "\"new_data()\"()");
  first->producer = table_MA_new("first->producer", "\"new_data()\"()");

  d->dist = first->ma->end1 - first->ma->end2;
  d->list.head = d->list.tail = first;

  // neighbour must be directly next to the new diagonal in list order, or null for the first node;
  // otherwise the list loses the ordering that link_MA's early stops depend on.
  if (!neighbour) {
    d->prev = d->next = nullptr;
  } else if (d->dist < neighbour->dist) {
    d->next = neighbour;
    d->prev = neighbour->prev;
    if (d->prev) d->prev->next = d;
    neighbour->prev = d;
  } else {
    d->prev = neighbour;
    d->next = neighbour->next;
    if (d->next) d->next->prev = d;
    neighbour->next = d;
  }
  return first;
}

list_MA* tree_q_delete(avl_tree* T, MA* a) {
  avl_node* d = avl_find(T, a->end1 - a->end2);
  if (!d) {
    warning("tree_q_delete() searched element not found : data empty");
    return nullptr;
  }
  list_MA* e = queue_extract_MA(&d->list, a);
  // A node goes with its last alignment, leaving the diagonal list before the tree.
  if (!d->list.head) {
    unlink_dist_node(d);
    avl_delete(T);
  }
  return e;
}

// --- linking --------------------------------------------------------------

static int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Clamping keeps a huge sum at the top of the tables, where a wrapped one could turn negative.
static int32_t saturate32(int64_t v) {
  return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

const tuple* last_tuple(const tuple* t) {
  while (t->next) t = t->next;
  return t;
}

// Offers O (tree element E) to N (tree element e) as a predecessor.
static void link_pair(list_MA* e, list_MA* E, int32_t lim, int64_t h) {
  const MA* N = e->ma;
  const MA* O = E->ma;
  // Gaps from O's end to N's start, negative on overlap; widened first so the subtraction cannot
  // overflow.
  const int64_t g2 = (int64_t)N->start2 - O->end2;
  const int64_t g1 = (int64_t)N->start1 - O->end1;
  if (abs64(g2) + 1 > lim || abs64(g1) + 1 > lim) return;

  const tuple* t1 = N->tuples;
  // chain_end stands in for a walk to O's last tuple, so it must be set before E is offered as a
  // predecessor.
  const tuple* t2 = E->customer->chain_end;
  const int64_t u1 = ((int64_t)t1->pos - t1->diag - t1->size) - ((int64_t)t2->pos - t2->diag);
  const int64_t u2 = ((int64_t)t1->pos - t1->size) - t2->pos;
  const int64_t umin = std::min(u1, u2);
  // A positive minimum above the bound fails whatever the factor (>= 1);
  // testing it first keeps the product inside 64 bits.
  if (umin > 131072) return;
  // Bounds the area of the band between the two tuples. With u1 = 100, u2 = 300 and h = 9 it is
  // (200 + 9) * 100 = 20900, which passes.
  if (umin > 0 && (abs64(u2 - u1) + h) * umin > 131072) return;

  // Example: scores 60 and 50, open -5, extend -2, maximum cost 3, gaps g1 = 7 and g2 = 4 give 110
  // - 5 - 6 - 12 = 87. That beats both scores, so the pair is linked.
  const int64_t B = (int64_t)N->score + O->score + gp_gap_open +
                    (int64_t)gp_gap_extend * abs64(((int64_t)N->start1 - N->start2) -
                                                   ((int64_t)O->end1 - O->end2)) -
                    abs64((int64_t)gp_max_cost * std::min(g2, g1));
  if (B <= std::max(N->score, O->score)) return;
  const int32_t s = saturate32(B);

  // After a join the re-entered alignment inherits its predecessor links;
  // a partner met again gets its fresh score instead of a second entry.
  if (table_MA_find(e->producer, E) >= 0) {
    table_MA_delete(e->producer, E);
    table_MA_delete(E->customer, e);
  }
  // Either table may refuse. If the producer side does, the customer entry is taken back so that
  // no one-sided link remains.
  if (table_MA_insert(E->customer, e, s, E)) {
    if (!table_MA_insert(e->producer, E, s, e)) table_MA_delete(E->customer, e);
  }
}

void link_MA(list_MA* e, Feature* f) {
  const MA* N = e->ma;
  const int64_t a = (int64_t)N->start1 - N->start2;
  int64_t d;
  if (gp_gap_extend == 0)
    d = INT64_MAX / 4;  // free gap extension: no diagonal distance is out of reach
  else
    d = gp_gap_open / gp_gap_extend + N->score / (-gp_gap_extend) + 1;
  const int64_t lo = a - d;
  const int64_t hi = a + d;
  const int64_t h = 2 * (int64_t)gp_delta + 1;
  const int32_t lim = (int32_t)(131072 / h);

  // The walk starts near N's end diagonal, but reach and visiting order are measured from its
  // start diagonal a, where a predecessor would have to connect.
  avl_node* L = avl_search(&f->T, N->end1 - N->end2);
  avl_node* H = L ? L->next : nullptr;
  avl_node* v = L;
  while (v) {
    for (list_MA* E = v->list.tail; E; E = E->prev) {
      ++f->grouping_tests;
      // N may already be in the tree and must not become its own predecessor.
      if (E->ma != N) link_pair(e, E, lim, h);
    }
    if (v == L)
      L = L->prev;
    else
      H = H->next;
    // Diagonals fall along L and rise along H, so the first one out of range ends that side.
    if (L && L->dist < lo) L = nullptr;
    if (H && H->dist > hi) H = nullptr;
    // The nearer diagonal goes first, ties to L: with a = 10, L at 7 and H at 12, H is next. Order
    // matters because a full table refuses a later link of equal score.
    if (L && H)
      v = (H->dist - a < a - L->dist) ? H : L;
    else
      v = H ? H : L;
  }
}
