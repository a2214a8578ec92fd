// STUB: to be replaced by the real implementation.
#include "group/tables.h"
list_MA* queue_push_and_sort_MA(ma_queue*, MA*, list_MA*) { return nullptr; }
list_MA* queue_extract_MA(ma_queue*, MA*) { return nullptr; }
list_MA* queue_pop_MA(ma_queue*) { return nullptr; }
void table_MA_init(table_MA*) {}
int table_MA_insert(table_MA*, list_MA*, int32_t, list_MA*) { return 0; }
int table_MA_delete(table_MA*, list_MA*) { return 1; }
list_MA* new_data(avl_node*, avl_node*, list_MA*) { return nullptr; }
list_MA* tree_q_delete(avl_tree*, MA*) { return nullptr; }
void link_MA(list_MA*, Feature*) {}
