// Hit, chain, alignment and window-entry records.
#pragma once
#include <cstdint>
#include <vector>
#include "core/records.h"

struct Feature;

tuplelist* CreateTupleList();
// Starts a pending chain with tuple t at the tail of the worker's list.
tuplelist* StartTupleList(Feature* f, tuple* t);
tuple* CreateTuple(int32_t pos, int32_t diag, int32_t size);
MA* CreateMA(int32_t start1, int32_t start2, int32_t end1, int32_t end2, tuplelist* tl,
             tuple* prev, tuple* first, tuple* last, int32_t score, Feature* ctx);
void DeleteTupleList(tuplelist** cur, tuplelist** prev, tuplelist** tail);
void DeleteTuples(tuplelist* tl, tuple* prev, tuple* first, tuple* last);
void PrintTuple(const tuple* t);
// Frees an alignment with its tuple chain.
void FreeMA(MA* ma);
// Frees a chain of heap tuples.
void FreeTuples(tuple* t);
// Heap copies of the run first..last, linked in order; *copy_last (when
// asked) receives the last copy.
tuple* CopyRun(const tuple* first, const tuple* last, tuple** copy_last);
// CreateMA for a detached chain of heap tuples, which the alignment takes.
MA* CreateMAFromRun(int32_t start1, int32_t start2, int32_t end1, int32_t end2, tuple* run,
                    int32_t score, Feature* ctx);

// Pending tuples and chain nodes of one scan come from slabs that live until
// the scan ends, with free lists threaded through `next`: the per-hit path
// then never calls the allocator, and a tuple can be named by a 32-bit id.
// The scanner takes from `free`.  What a batch of chains gives up collects
// in a release list of that batch, on whatever thread walks it; the scanner
// moves a batch's list into `returned` only once the batch is done, and
// `returned` into `free` at a reclaim, so no lock is needed.  Tuples that
// reach an alignment are copied to heap tuples first: every later owner
// frees them one by one.
struct PoolTuple {
  tuple t;      // first member: a PoolTuple* and its tuple* convert both ways
  uint32_t id;  // 1 + index in the pool; 0 names no tuple
};
struct TupleRelease {
  tuple* tuples = nullptr;
  tuple* tuples_last = nullptr;
  tuplelist* nodes = nullptr;
  tuplelist* nodes_last = nullptr;
};
struct TuplePool {
  std::vector<PoolTuple*> slabs;
  uint32_t used = 0;
  tuple* free = nullptr;
  std::vector<tuplelist*> node_slabs;
  uint32_t nodes_used = 0;
  tuplelist* free_nodes = nullptr;
  TupleRelease returned;
};
constexpr uint32_t kPoolSlabShift = 16;
constexpr uint32_t kPoolSlab = 1u << kPoolSlabShift;

// A tuple of a fresh slab, when the free list is empty.
tuple* PoolNewTuple(TuplePool* pool);
inline tuple* PoolCreateTuple(TuplePool* pool, int32_t pos, int32_t diag, int32_t size) {
  tuple* t = pool->free;
  if (t) {
    pool->free = t->next;
    // The free list was given back by other threads in another order: its
    // next tuple is asked for now, so that the next call finds it in cache.
    if (pool->free) __builtin_prefetch(pool->free, 1);
  } else {
    t = PoolNewTuple(pool);
  }
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  return t;
}
inline uint32_t PoolTupleId(const tuple* t) { return reinterpret_cast<const PoolTuple*>(t)->id; }
inline tuple* PoolTupleAt(const TuplePool* pool, uint32_t id) {
  const uint32_t i = id - 1;
  return &pool->slabs[i >> kPoolSlabShift][i & (kPoolSlab - 1)].t;
}
// StartTupleList with a node of the pool.
tuplelist* PoolStartTupleList(TuplePool* pool, Feature* f, tuple* t);
// DeleteTuples and DeleteTupleList for pooled chains.
void PoolDeleteTuples(TuplePool* pool, tuplelist* tl, tuple* prev, tuple* first, tuple* last);
void PoolDeleteTupleList(TuplePool* pool, tuplelist** cur, tuplelist** prev, tuplelist** tail);
// CreateMA for a pooled run: the alignment gets heap copies of its tuples.
MA* PoolCreateMA(TuplePool* pool, int32_t start1, int32_t start2, int32_t end1, int32_t end2,
                 tuplelist* tl, tuple* prev, tuple* first, tuple* last, int32_t score,
                 Feature* ctx);
// Release lists: a run first..last of tuples, one chain node; moving a
// whole list into another (the source is left empty).
void ReleaseRun(TupleRelease* r, tuple* first, tuple* last);
void ReleaseNode(TupleRelease* r, tuplelist* node);
void ReleaseAll(TupleRelease* into, TupleRelease* from);
// Makes what was released into `returned` usable again.
void PoolReclaim(TuplePool* pool);
// Frees the slabs; every pooled tuple and node must be released by then.
void PoolDestroy(TuplePool* pool);
