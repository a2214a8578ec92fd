// The plain records that every stage passes around: sequences, seed-hit
// chains, alignments and the regrouping window's entries. Functions that
// make and free them live with the stage that owns them.
#pragma once
#include <cstdint>

// One input file in memory: the letters of all chunks back to back. A
// file may pass 2^31 letters, a chunk may not: offsets into `data` and
// counts over the file are 64-bit, positions within a chunk 32-bit.
struct SeqData {
  uint8_t* data = nullptr;
  int64_t size = 0;
  int32_t nbchunks = 0;
  char** chunkname = nullptr;
  int32_t* chunksize = nullptr;
  int64_t* chunkstart = nullptr;
  int64_t* basecount = nullptr;  // row of a 2 x 4 table: A, C, G, T
  int64_t* tricount = nullptr;   // row of a 2 x 64 table
  int32_t* idlength = nullptr;   // per chunk: letters of the name before its first space or tab
  // FASTQ input: the quality characters as in the file (Phred + 33), one
  // per letter at the offsets of `data`; nullptr for FASTA input.
  uint8_t* quality = nullptr;
};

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

constexpr int TABLE_MA_SIZE = 4;

// Best link partners of a tree element, by descending score (ties in
// arrival order). Tables are kept symmetric: A lists B as a customer
// exactly when B lists A as a producer.
struct table_MA {
  int32_t count;
  int32_t score[TABLE_MA_SIZE];
  list_MA* elem[TABLE_MA_SIZE];
  // Customer tables only: the last tuple of the owner's chain, which every
  // link test of a successor reads (kept here so that no test walks the
  // chain; a join hands the successor's table, and with it its chain end,
  // to the joined alignment).
  const tuple* chain_end;
};

// A list of list_MA elements, ascending by end2 of their alignments.
struct ma_queue {
  list_MA* head;
  list_MA* tail;
};

struct avl_node {
  int8_t bal;      // height(right) - height(left)
  avl_node* left;
  avl_node* right;
  int32_t dist;
  ma_queue list;   // alignments ending on this diagonal, by end2
  avl_node* prev;  // key-ordered chain
  avl_node* next;
};

constexpr int AVL_STACK = 256;

struct avl_tree {
  avl_node* root;
  int32_t path_length;
  // Entry 0 stands for the root link (path[0] is null); entry i > 0 is a
  // node and dir[i] the side taken from it (0 left, 1 right).
  avl_node* path[AVL_STACK];
  uint8_t dir[AVL_STACK];
  avl_node* found;  // set by avl_find, consumed by avl_delete
};

