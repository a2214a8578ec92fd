// Hit, chain and alignment records and their operations.
#include "hits/records.h"

#include <cstdio>
#include <cstdlib>

#include "core/fail.h"
#include "core/feature.h"

// Builds and disposes of tuples, the chains that hold them and the alignments made from them,
// under two kinds of ownership. Heap records are freed singly; pooled ones are carved from slabs
// and pass through `returned`, becoming reusable at PoolReclaim. New chains are appended through
// f->tl_tail, which must already point at a node, so a list begins with an empty head node. An
// alignment takes its run out of the chain, and PoolCreateMA first swaps a pooled run for heap
// copies because FreeMA frees tuple by tuple.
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
  // Ends the run at last; otherwise free_chain and the loop in CreateMA would go on into tuples
  // that stay in the chain.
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
  // Removes the scan's diagonal offset, which is safe only once the run is detached. With offset
  // 1000, a tuple ending at 300 on diagonal 1180 is stored with 180, so pos - diag gives 120 in
  // sequence 1.
  for (tuple* t = first; t; t = t->next) t->diag -= ctx->diag_offset;
  if (ctx->ma_tail)
    ctx->ma_tail->next = ma;
  else
    ctx->ma_head = ma;
  ctx->ma_tail = ma;
  ctx->aligns_detected += 1;
  return ma;
}

// *prev must be a real node, the head node at least. *cur moves on to the following node while
// *prev stays, so a caller's loop must not step again; deleting the tail moves *tail back to
// *prev.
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
  FreeTuples(ma->tuples);
  std::free(ma);
}

tuple* PoolNewTuple(TuplePool* pool) {
  if ((pool->used & (kPoolSlab - 1)) == 0) {
    // Stops at 65535 full slabs: the last id of one more slab would be 2^32, which wraps to 0, the
    // id that names no tuple.
    if (pool->used == UINT32_MAX - kPoolSlab + 1) fail_allocation("_tuple_tmp", "CreateTuple()");
    PoolTuple* slab = static_cast<PoolTuple*>(
        xmalloc(kPoolSlab * sizeof(PoolTuple), "_tuple_tmp", "CreateTuple()"));
    pool->slabs.push_back(slab);
  }
  PoolTuple* pt = &pool->slabs[pool->used >> kPoolSlabShift][pool->used & (kPoolSlab - 1)];
  pool->used += 1;
  // Set once per slab entry: PoolCreateTuple leaves it alone on reuse. Index 65536 is entry 0 of
  // slab 1 and gets id 65537.
  pt->id = pool->used;
  return &pt->t;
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

void ReleaseRun(TupleRelease* r, tuple* first, tuple* last) {
  // Runs are pushed at the front, so the end is recorded only when the list was empty; it lets
  // whole lists be spliced without a walk.
  if (!r->tuples) r->tuples_last = last;
  last->next = r->tuples;
  r->tuples = first;
}

void ReleaseNode(TupleRelease* r, tuplelist* node) {
  if (!r->nodes) r->nodes_last = node;
  node->next = r->nodes;
  r->nodes = node;
}

void ReleaseAll(TupleRelease* into, TupleRelease* from) {
  if (from->tuples) ReleaseRun(into, from->tuples, from->tuples_last);
  if (from->nodes) {
    if (!into->nodes) into->nodes_last = from->nodes_last;
    from->nodes_last->next = into->nodes;
    into->nodes = from->nodes;
  }
  *from = TupleRelease();
}

void PoolDeleteTuples(TuplePool* pool, tuplelist* tl, tuple* prev, tuple* first, tuple* last) {
  // Must come before the release, which overwrites last->next and would lose the rest of the
  // chain.
  detach_run(tl, prev, last);
  ReleaseRun(&pool->returned, first, last);
}

void PoolDeleteTupleList(TuplePool* pool, tuplelist** cur, tuplelist** prev, tuplelist** tail) {
  tuplelist* node = *cur;
  if (*tail == node) *tail = *prev;
  if (tuple* t = node->tuples) {
    while (t->next) t = t->next;
    ReleaseRun(&pool->returned, node->tuples, t);
  }
  (*prev)->next = node->next;
  ReleaseNode(&pool->returned, node);
  *cur = (*prev)->next;
}

tuple* CopyRun(const tuple* first, const tuple* last, tuple** copy_last) {
  tuple* head = nullptr;
  tuple** link = &head;
  tuple* c = nullptr;
  for (const tuple* t = first;; t = t->next) {
    c = CreateTuple(t->pos, t->diag, t->size);
    *link = c;
    link = &c->next;
    // Stops by address, after copying last, so last must be reachable from first.
    if (t == last) break;
  }
  if (copy_last) *copy_last = c;
  return head;
}

MA* PoolCreateMA(TuplePool* pool, int32_t start1, int32_t start2, int32_t end1, int32_t end2,
                 tuplelist* tl, tuple* prev, tuple* first, tuple* last, int32_t score,
                 Feature* ctx) {
  // Replace the run by heap copies in place, then hand the copies over.
  tuple* const after = last->next;
  tuple* copy_last;
  tuple* head = CopyRun(first, last, &copy_last);
  // CreateMA detaches the run again and reads this link; left null, it would cut off the tuples
  // behind the run.
  copy_last->next = after;
  if (prev)
    prev->next = head;
  else
    tl->tuples = head;
  last->next = nullptr;
  ReleaseRun(&pool->returned, first, last);
  return CreateMA(start1, start2, end1, end2, tl, prev, head, copy_last, score, ctx);
}

MA* CreateMAFromRun(int32_t start1, int32_t start2, int32_t end1, int32_t end2, tuple* run,
                    int32_t score, Feature* ctx) {
  tuple* last = run;
  while (last->next) last = last->next;
  // A temporary owner for detach_run to update; run itself must not be null.
  tuplelist holder{nullptr, run};
  return CreateMA(start1, start2, end1, end2, &holder, nullptr, run, last, score, ctx);
}

void FreeTuples(tuple* t) { free_chain(t); }

void PoolReclaim(TuplePool* pool) {
  TupleRelease& r = pool->returned;
  if (r.tuples) {
    r.tuples_last->next = pool->free;
    pool->free = r.tuples;
  }
  if (r.nodes) {
    r.nodes_last->next = pool->free_nodes;
    pool->free_nodes = r.nodes;
  }
  // Without this reset, the next reclaim would splice the same records into the free lists again.
  r = TupleRelease();
}

void PoolDestroy(TuplePool* pool) {
  for (PoolTuple* s : pool->slabs) std::free(s);
  for (tuplelist* s : pool->node_slabs) std::free(s);
  *pool = TuplePool();
}
