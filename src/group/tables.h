// Link tables and the window queue of the regrouping stage.
#pragma once
#include <cstdint>
#include "hits/records.h"

struct avl_node;
struct avl_tree;
struct Feature;

struct table_MA {
  int32_t count;
  int32_t score[4];
  list_MA* elem[4];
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
int table_MA_insert(table_MA* table, list_MA* partner, int32_t score, list_MA* owner);
int table_MA_delete(table_MA* table, list_MA* partner);
list_MA* new_data(avl_node* d, avl_node* neighbour, list_MA* queue_elem);
list_MA* tree_q_delete(avl_tree* T, MA* a);
void link_MA(list_MA* e, Feature* f);
