// Link tables and the window queue of the regrouping stage.
#pragma once
#include <cstdint>
#include "core/records.h"

struct avl_node;
struct avl_tree;
struct Feature;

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
