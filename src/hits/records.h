// Hit, chain, alignment and window-entry records.
#pragma once
#include <cstdint>

struct Feature;
struct table_MA;

// One ungapped diagonal segment.
struct tuple {
  tuple* next;
  int32_t pos;   // end on sequence 2 (exclusive)
  int32_t diag;  // sequence-2 position - sequence-1 position (+ offset while pending)
  int32_t size;
};

// One pending chain of tuples.
struct tuplelist {
  tuplelist* next;
  tuple* tuples;
};

// One local alignment between sequence 1 (query strand) and sequence 2.
struct MA {
  MA* next;
  tuple* tuples;
  int32_t start1;
  int32_t start2;
  int32_t end1;
  int32_t end2;
  int32_t score;
  float entropy;
  float mutual_information;
  int32_t mutations1[3];
  int32_t transitions;
  int32_t transversions;
  int32_t gaps;
  int32_t gap_bases1;
  int32_t gap_bases2;
  int32_t gap_opens1;
  int32_t gap_opens2;
  int32_t mutations2[3];
  int32_t query_chunk;
  int32_t chunk;
  uint8_t reverse;
};

// Queue / tree-list element of the regrouping window.
struct list_MA {
  MA* ma;
  list_MA* next;
  list_MA* prev;
  list_MA* queue_elem;
  table_MA* customer;
  table_MA* producer;
};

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
