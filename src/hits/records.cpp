// Hit, chain and alignment records and their operations.
#include "hits/records.h"

#include <cstdio>
#include <cstdlib>

#include "core/fail.h"
#include "core/feature.h"

tuplelist* CreateTupleList() {
  tuplelist* tl = static_cast<tuplelist*>(xmalloc(sizeof(tuplelist), "tl", "CreateTupleList()"));
  tl->next = nullptr;
  tl->tuples = nullptr;
  return tl;
}

tuplelist* StartTupleList(Feature* f, tuple* t) {
  tuplelist* tl =
      static_cast<tuplelist*>(xmalloc(sizeof(tuplelist), "_tl_tmp", "CreateTupleList()"));
  tl->next = nullptr;
  tl->tuples = t;
  f->tl_tail->next = tl;
  f->tl_tail = tl;
  return tl;
}

tuple* CreateTuple(int32_t pos, int32_t diag, int32_t size) {
  tuple* t = static_cast<tuple*>(xmalloc(sizeof(tuple), "_tuple_tmp", "CreateTuple()"));
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  return t;
}

// Unlinks first..last from the chain of tl; prev null means the run starts it.
static void detach_run(tuplelist* tl, tuple* prev, tuple* last) {
  if (prev)
    prev->next = last->next;
  else
    tl->tuples = last->next;
  last->next = nullptr;
}

static void free_chain(tuple* t) {
  while (t) {
    tuple* n = t->next;
    std::free(t);
    t = n;
  }
}

MA* CreateMA(int32_t start1, int32_t start2, int32_t end1, int32_t end2, tuplelist* tl,
             tuple* prev, tuple* first, tuple* last, int32_t score, Feature* ctx) {
  MA* ma = static_cast<MA*>(xmalloc(sizeof(MA), "ma", "CreateMA()"));
  ma->next = nullptr;
  ma->start1 = start1;
  ma->start2 = start2;
  ma->end1 = end1;
  ma->end2 = end2;
  ma->score = score;
  detach_run(tl, prev, last);
  ma->tuples = first;
  ma->reverse = (uint8_t)ctx->strand;
  ma->chunk = ctx->subject_chunk;
  ma->query_chunk = ctx->query_chunk;
  for (tuple* t = first; t; t = t->next) t->diag -= ctx->diag_offset;
  if (ctx->ma_tail)
    ctx->ma_tail->next = ma;
  else
    ctx->ma_head = ma;
  ctx->ma_tail = ma;
  ctx->aligns_detected += 1;
  return ma;
}

void DeleteTupleList(tuplelist** cur, tuplelist** prev, tuplelist** tail) {
  tuplelist* node = *cur;
  if (*tail == node) *tail = *prev;
  free_chain(node->tuples);
  (*prev)->next = node->next;
  std::free(node);
  *cur = (*prev)->next;
}

void DeleteTuples(tuplelist* tl, tuple* prev, tuple* first, tuple* last) {
  detach_run(tl, prev, last);
  free_chain(first);
}

void PrintTuple(const tuple* t) {
  std::fprintf(stdout, "\t tuple : [(%9ld,%9ld),(%9ld,%9ld)] \t diag : %9ld \t size : %9ld \n",
               (long)t->pos - (long)t->diag - (long)t->size, (long)t->pos - (long)t->diag,
               (long)t->pos - (long)t->size, (long)t->pos, (long)t->diag, (long)t->size);
}

void FreeMA(MA* ma) {
  free_chain(ma->tuples);
  std::free(ma);
}

tuple* PoolCreateTuple(TuplePool* pool, int32_t pos, int32_t diag, int32_t size) {
  tuple* t = pool->free;
  if (t) {
    pool->free = t->next;
  } else {
    if ((pool->used & (kPoolSlab - 1)) == 0) {
      if (pool->used == UINT32_MAX - kPoolSlab + 1) fail_allocation("_tuple_tmp", "CreateTuple()");
      PoolTuple* slab = static_cast<PoolTuple*>(
          xmalloc(kPoolSlab * sizeof(PoolTuple), "_tuple_tmp", "CreateTuple()"));
      pool->slabs.push_back(slab);
    }
    PoolTuple* pt = &pool->slabs[pool->used >> kPoolSlabShift][pool->used & (kPoolSlab - 1)];
    pool->used += 1;
    pt->id = pool->used;
    t = &pt->t;
  }
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  return t;
}

tuplelist* PoolStartTupleList(TuplePool* pool, Feature* f, tuple* t) {
  tuplelist* tl = pool->free_nodes;
  if (tl) {
    pool->free_nodes = tl->next;
  } else {
    if ((pool->nodes_used & (kPoolSlab - 1)) == 0)
      pool->node_slabs.push_back(static_cast<tuplelist*>(
          xmalloc(kPoolSlab * sizeof(tuplelist), "_tl_tmp", "CreateTupleList()")));
    tl = &pool->node_slabs[pool->nodes_used >> kPoolSlabShift][pool->nodes_used & (kPoolSlab - 1)];
    pool->nodes_used += 1;
  }
  tl->next = nullptr;
  tl->tuples = t;
  f->tl_tail->next = tl;
  f->tl_tail = tl;
  return tl;
}

static void pool_release_run(TuplePool* pool, tuple* first, tuple* last) {
  if (!pool->returned) pool->returned_last = last;
  last->next = pool->returned;
  pool->returned = first;
}

void PoolDeleteTuples(TuplePool* pool, tuplelist* tl, tuple* prev, tuple* first, tuple* last) {
  detach_run(tl, prev, last);
  pool_release_run(pool, first, last);
}

void PoolDeleteTupleList(TuplePool* pool, tuplelist** cur, tuplelist** prev, tuplelist** tail) {
  tuplelist* node = *cur;
  if (*tail == node) *tail = *prev;
  if (tuple* t = node->tuples) {
    while (t->next) t = t->next;
    pool_release_run(pool, node->tuples, t);
  }
  (*prev)->next = node->next;
  if (!pool->returned_nodes) pool->returned_nodes_last = node;
  node->next = pool->returned_nodes;
  pool->returned_nodes = node;
  *cur = (*prev)->next;
}

MA* PoolCreateMA(TuplePool* pool, int32_t start1, int32_t start2, int32_t end1, int32_t end2,
                 tuplelist* tl, tuple* prev, tuple* first, tuple* last, int32_t score,
                 Feature* ctx) {
  // Replace the run by heap copies in place, then hand the copies over.
  tuple* const after = last->next;
  tuple* head = nullptr;
  tuple** link = &head;
  tuple* copy_last = nullptr;
  for (tuple* t = first;; t = t->next) {
    copy_last = CreateTuple(t->pos, t->diag, t->size);
    *link = copy_last;
    link = &copy_last->next;
    if (t == last) break;
  }
  copy_last->next = after;
  if (prev)
    prev->next = head;
  else
    tl->tuples = head;
  last->next = nullptr;
  pool_release_run(pool, first, last);
  return CreateMA(start1, start2, end1, end2, tl, prev, head, copy_last, score, ctx);
}

void PoolReclaim(TuplePool* pool) {
  if (pool->returned) {
    pool->returned_last->next = pool->free;
    pool->free = pool->returned;
    pool->returned = nullptr;
  }
  if (pool->returned_nodes) {
    pool->returned_nodes_last->next = pool->free_nodes;
    pool->free_nodes = pool->returned_nodes;
    pool->returned_nodes = nullptr;
  }
}

void PoolDestroy(TuplePool* pool) {
  for (PoolTuple* s : pool->slabs) std::free(s);
  for (tuplelist* s : pool->node_slabs) std::free(s);
  *pool = TuplePool();
}
