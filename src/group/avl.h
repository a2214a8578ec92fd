// AVL tree of the regrouping window, keyed by end diagonal, with an
// explicit path stack instead of parent pointers.
#pragma once
#include <cstdint>
#include "core/records.h"

// Forgets every node (frees nothing): the tree must already be empty.
void avl_clear(avl_tree* T);
// Node with the key, else the largest key below it, else the smallest key.
avl_node* avl_search(avl_tree* T, int32_t key);
// Existing node for key, or a new one (balance 0, empty list, dist = key;
// prev/next are left for the caller to chain).
avl_node* avl_insert(avl_tree* T, int32_t key);
// Node with the key or null; records the path for avl_delete.
avl_node* avl_find(avl_tree* T, int32_t key);
// Removes and frees the node found by the preceding avl_find.
void avl_delete(avl_tree* T);
void unlink_dist_node(avl_node* d);
