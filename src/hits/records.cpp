// Hit, chain and alignment records and their operations.
#include "hits/records.h"

#include <cstdio>
#include <cstdlib>

#include "cli/fail.h"
#include "cli/feature.h"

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
