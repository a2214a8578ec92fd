/*
 * Keeps a height-balanced tree in which a node's balance is its right height minus its left.
 * Insertion rebalances at one node found on the way down, while deletion climbs back along the
 * path that avl_find stored in the tree. Nothing may therefore change the tree, or run another
 * insertion or find, between avl_find and avl_delete. The prev/next chain is separate:
 * unlink_dist_node must run before avl_delete frees the node.
 */
#include "group/avl.h"

#include <cstdlib>
#include <cstring>

#include "core/fail.h"

static const char* const kFindTooDeep = "maximal avltree heigh exceeded, (try with -w 0 parameter)";

// The link that path entry i follows: the root link for entry 0.
static avl_node** path_link(avl_tree* T, int i) {
  if (i == 0) return &T->root;
  return T->dir[i] ? &T->path[i]->right : &T->path[i]->left;
}

static void push_path(avl_tree* T, int* k, avl_node* node, uint8_t dir) {
  if (*k >= AVL_STACK) fail_fatal(kFindTooDeep);
  T->path[*k] = node;
  T->dir[*k] = dir;
  ++*k;
}

// Returns the new subtree root; the caller must store it in the parent link and set the balances.
static avl_node* rotate_right(avl_node* y) {
  avl_node* x = y->left;
  y->left = x->right;
  x->right = y;
  return x;
}

static avl_node* rotate_left(avl_node* y) {
  avl_node* x = y->right;
  y->right = x->left;
  x->left = y;
  return x;
}

// y is left-heavy by 2 and its left child x leans right: x's right child w
// rises; the new balances follow w's former balance.
static avl_node* rotate_left_right(avl_node* y) {
  avl_node* x = y->left;
  avl_node* w = x->right;
  y->left = rotate_left(x);
  // The returned root can be ignored: y->left is already w.
  rotate_right(y);
  // x receives w's left subtree and y its right one. If w leaned right (1), x got the shorter part
  // and ends at -1 while y ends at 0.
  x->bal = w->bal == 1 ? -1 : 0;
  y->bal = w->bal == -1 ? 1 : 0;
  w->bal = 0;
  return w;
}

static avl_node* rotate_right_left(avl_node* y) {
  avl_node* x = y->right;
  avl_node* w = x->left;
  y->right = rotate_right(x);
  rotate_left(y);
  x->bal = w->bal == -1 ? 1 : 0;
  y->bal = w->bal == 1 ? -1 : 0;
  w->bal = 0;
  return w;
}

void avl_clear(avl_tree* T) { std::memset(T, 0, sizeof *T); }

avl_node* avl_search(avl_tree* T, int32_t key) {
  avl_node* floor = nullptr;
  avl_node* p = T->root;
  avl_node* last = nullptr;
  while (p) {
    if (p->dist == key) return p;
    last = p;
    if (p->dist < key) {
      // The last right turn is the largest key below the target: with 10, 20 and 30 stored, 25
      // passes 20, then 30, and returns 20.
      floor = p;
      p = p->right;
    } else {
      p = p->left;
    }
  }
  // Without a floor every step went left: `last` is the smallest key.
  return floor ? floor : last;
}

avl_node* avl_insert(avl_tree* T, int32_t key) {
  avl_node** ylink = &T->root;  // link to the rebalancing point y
  avl_node* y = T->root;
  avl_node** plink = &T->root;
  int k = 0;
  for (avl_node* p = T->root; p;) {
    if (p->dist == key) return p;
    // Below the last unbalanced node every balance is 0, so only that node can reach 2 or -2.
    // Restarting k makes dir[0] the turn taken at y.
    if (p->bal != 0) {
      ylink = plink;
      y = p;
      k = 0;
    }
    if (k >= AVL_STACK) fail_fatal("maximal avl tree heigh exceeded, (try with -w 0 parameter)\\n");
    const uint8_t dir = key > p->dist;
    T->dir[k++] = dir;
    plink = dir ? &p->right : &p->left;
    p = *plink;
  }
  avl_node* n = (avl_node*)xcalloc(1, sizeof(avl_node), "n", "\"new_avl_node\"()");
  n->dist = key;
  *plink = n;
  // Without y the tree was empty and the new node is its root.
  if (!y) return n;

  k = 0;
  // Replays the recorded turns from y to the new node, tilting each node towards the side that
  // grew.
  for (avl_node* p = y; p != n; ++k) {
    if (T->dir[k]) {
      ++p->bal;
      p = p->right;
    } else {
      --p->bal;
      p = p->left;
    }
  }

  if (y->bal == -2) {
    if (y->left->bal == -1) {
      // The rotation brings the subtree back to its height before the insertion, so no ancestor
      // needs a change.
      avl_node* x = rotate_right(y);
      x->bal = y->bal = 0;
      *ylink = x;
    } else {
      *ylink = rotate_left_right(y);
    }
  } else if (y->bal == 2) {
    if (y->right->bal == 1) {
      avl_node* x = rotate_left(y);
      x->bal = y->bal = 0;
      *ylink = x;
    } else {
      *ylink = rotate_right_left(y);
    }
  }
  return n;
}

avl_node* avl_find(avl_tree* T, int32_t key) {
  int k = 0;
  push_path(T, &k, nullptr, 0);
  T->found = nullptr;
  for (avl_node* p = T->root; p;) {
    if (p->dist == key) {
      T->found = p;
      break;
    }
    const uint8_t dir = key > p->dist;
    push_path(T, &k, p, dir);
    p = dir ? p->right : p->left;
  }
  // Entry 0 is the root link, so a key found at the root gives length 1.
  T->path_length = k;
  return T->found;
}

void avl_delete(avl_tree* T) {
  avl_node* p = T->found;
  if (!p) return;
  int k = T->path_length;  // p hangs from path entry k - 1
  avl_node** plink = path_link(T, k - 1);
  if (!p->right) {
    *plink = p->left;
  } else {
    avl_node* r = p->right;
    if (!r->left) {
      r->left = p->left;
      r->bal = p->bal;
      *plink = r;
      // r keeps p's balance but has lost a level on its right, so rebalancing starts at r with
      // side 1.
      push_path(T, &k, r, 1);
    } else {
      const int j = k;
      // The path below p's place is recorded before the successor is known, hence the reserved
      // entry.
      push_path(T, &k, nullptr, 1);  // slot for the successor, filled below
      avl_node* s;
      for (;;) {
        push_path(T, &k, r, 0);
        s = r->left;
        if (!s->left) break;
        r = s;
      }
      s->left = p->left;
      r->left = s->right;
      s->right = p->right;
      s->bal = p->bal;
      *plink = s;
      // Must be set before the climb, because path_link reads this entry to find the right link of
      // s.
      T->path[j] = s;
      T->dir[j] = 1;
    }
  }
  std::free(p);
  T->found = nullptr;

  while (--k > 0) {
    avl_node* y = T->path[k];
    avl_node** ylink = path_link(T, k - 1);
    if (T->dir[k] == 0) {
      ++y->bal;
      // A node that was even keeps its height, so the climb ends; one that becomes even has
      // shrunk, and its parent must be adjusted too.
      if (y->bal == 1) break;
      if (y->bal == 2) {
        avl_node* x = y->right;
        if (x->bal == -1) {
          *ylink = rotate_right_left(y);
        } else {
          *ylink = rotate_left(y);
          if (x->bal == 0) {  // height unchanged: stop
            x->bal = -1;
            y->bal = 1;
            break;
          }
          x->bal = y->bal = 0;
        }
      }
    } else {
      --y->bal;
      if (y->bal == -1) break;
      if (y->bal == -2) {
        avl_node* x = y->left;
        if (x->bal == 1) {
          *ylink = rotate_left_right(y);
        } else {
          *ylink = rotate_right(y);
          if (x->bal == 0) {
            x->bal = 1;
            y->bal = -1;
            break;
          }
          x->bal = y->bal = 0;
        }
      }
    }
  }
}

// Changes only the key-ordered chain; the node stays in the tree. Either neighbour may be null at
// the ends.
void unlink_dist_node(avl_node* d) {
  if (d->prev) d->prev->next = d->next;
  if (d->next) d->next->prev = d->prev;
  d->prev = d->next = nullptr;
}
