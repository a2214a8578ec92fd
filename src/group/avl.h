// AVL tree of the regrouping window, keyed by end diagonal, with an
// explicit path stack instead of parent pointers.
#pragma once
#include <cstdint>
#include "group/tables.h"

struct avl_node {
  int8_t bal;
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
  avl_node** path[AVL_STACK];   // links followed; entry 0 is the root link
  uint8_t dir[AVL_STACK];       // 0 left, 1 right
  avl_node* found;
};

void avl_clear(avl_tree* T);
avl_node* avl_search(avl_tree* T, int32_t key);
avl_node* avl_insert(avl_tree* T, int32_t key);
avl_node* avl_find(avl_tree* T, int32_t key);
void avl_delete(avl_tree* T);
void unlink_dist_node(avl_node* d);
