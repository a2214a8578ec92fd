// Link tables and the window queue of the regrouping stage.
#pragma once
#include <cstdint>
#include "hits/records.h"

struct avl_node;
struct avl_tree;
struct Feature;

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

list_MA* queue_push_and_sort_MA(ma_queue* list, MA* ma, list_MA* queue_elem);
list_MA* queue_extract_MA(ma_queue* list, MA* ma);
list_MA* queue_pop_MA(ma_queue* list);
void table_MA_init(table_MA* table);
// A zeroed table; the allocation names go into the failure message.
table_MA* table_MA_new(const char* variable, const char* function);
int table_MA_insert(table_MA* table, list_MA* partner, int32_t score, list_MA* owner);
int table_MA_delete(table_MA* table, list_MA* partner);
const tuple* last_tuple(const tuple* t);
// Index of partner in the table, or -1.
int table_MA_find(const table_MA* table, const list_MA* partner);
list_MA* new_data(avl_node* d, avl_node* neighbour, list_MA* queue_elem);
list_MA* tree_q_delete(avl_tree* T, MA* a);
void link_MA(list_MA* e, Feature* f);
