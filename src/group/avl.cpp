// STUB: to be replaced by the real implementation.
#include "group/avl.h"
void avl_clear(avl_tree*) {}
avl_node* avl_search(avl_tree*, int32_t) { return nullptr; }
avl_node* avl_insert(avl_tree*, int32_t) { return nullptr; }
avl_node* avl_find(avl_tree*, int32_t) { return nullptr; }
void avl_delete(avl_tree*) {}
void unlink_dist_node(avl_node*) {}
