// AVL tree of the regrouping window, keyed by end diagonal, with an
// explicit path stack instead of parent pointers.
#pragma once
#include <cstdint>
#include "group/tables.h"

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
