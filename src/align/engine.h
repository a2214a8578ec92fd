// The banded realignment engine shared by the statistics, the display and the
// PSL blocks: band geometry, affine-gap recurrences, traceback, and the walk
// of an alignment's pieces. What happens to each column is left to a column
// consumer, a plain struct with these members:
//
//   region_name[3]: const char*, both, right, left border (warnings)
//   path_name[2]:   const char*, bk allocation: both, right
//   (static constexpr arrays, or pointers set per consumer)
//   void aligned(int32_t p, int32_t r);           // sequence 1 [p] with sequence 2 [r]
//   void gap1(int32_t p, int32_t r, bool open);   // sequence 1 [p] against a gap
//   void gap2(int32_t p, int32_t r, bool open);   // sequence 2 [r] against a gap
//
// In a gap column the position on the gap side is that of the next letter of
// that sequence. Columns arrive in left-to-right order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/fail.h"
#include "core/records.h"

enum class Border : int { both = 0, right = 1, left = 2 };

// Match-state (mt) and gap-state (in) tables of one region, R rows by W
// columns. Cell (i1, i2) lies in row min(i1, i2), column anchor + (iL - iS),
// iL counting letters of the longer region (sequence 1 on equal lengths).
struct Band {
  const uint8_t* s1;
  const uint8_t* s2;
  int32_t p, r;        // region start, or the anchor for a leftward region
  int32_t len1, len2;
  bool leftward;       // letters read from (p, r) towards the sequence starts
  bool same;           // one sequence (same_positions): a letter never pairs with itself
  bool longer1;        // len1 >= len2
  int32_t anchor;      // column of the start diagonal
  int32_t W, R;
  int32_t* mt;
  int32_t* in;
  int32_t* owned;      // a one-off allocation for an oversized region, or null
};

// Fills both tables of the region for the given border variant.
void band_fill(Band* b, Border border, const uint8_t* s1, int32_t p, int32_t len1,
               const uint8_t* s2, int32_t r, int32_t len2);
// Gives back a one-off allocation made by band_fill.
void band_release(Band* b);
// One traceback step from (i1, i2), both >= 1, in the match (gap false) or gap
// state: moves to the predecessor and returns the step code 1..6, or -1 / -2
// when no predecessor reproduces the cell's score in the match / gap state.
int band_step(const Band& b, int32_t* i1, int32_t* i2, bool* gap);
// A per-thread path buffer of at least n codes; `function` names the caller
// in the allocation failure message.
int32_t* band_path(size_t n, const char* function);
// Writes the consistency warning "<name> <k>".
void band_warning(const char* name, int k);

// Letters compare by fold: case ignored, U equal to T, equal ambiguity
// codes the same letter. Different folds XOR 2 are a transition.
inline int letter_fold(uint8_t c) {
  const int f = c & 15;
  return f == 7 ? 3 : f;
}

inline int32_t band_col(const Band& b, int32_t i1, int32_t i2) {
  return b.longer1 ? b.anchor + (i1 - i2) : b.anchor + (i2 - i1);
}
inline int32_t band_index(const Band& b, int32_t i1, int32_t i2) {
  return (i1 < i2 ? i1 : i2) * b.W + band_col(b, i1, i2);
}

// Emits the columns of one region in left-to-right order. For the both and
// right borders the region is sequence 1 [p, p + len1) and sequence 2
// [r, r + len2); for the left border (p, r) is the anchor and the region
// sequence 1 [p - len1, p), sequence 2 [r - len2, r).
template <class C>
void align_region(Border border, const uint8_t* s1, int32_t p, int32_t len1, const uint8_t* s2,
                  int32_t r, int32_t len2, C& c) {
  if (len1 < 0 || len2 < 0) return;  // overlapping anchors: nothing lies between them
  const char* name = c.region_name[static_cast<int>(border)];

  if (border == Border::left) {
    if (len1 == 0 || len2 == 0) {
      // Only letters of one sequence: one gap, opened next to the anchor.
      for (int32_t k = len1; k >= 1; --k) c.gap1(p - k, r, k == 1);
      for (int32_t k = len2; k >= 1; --k) c.gap2(p, r - k, k == 1);
      return;
    }
    Band b;
    band_fill(&b, border, s1, p, len1, s2, r, len2);
    // The box start is always an aligned pair of the two box start letters.
    c.aligned(p - len1, r - len2);
    const int32_t corner = band_index(b, len1, len2);
    bool gap = !(b.mt[corner] >= b.in[corner]);
    int32_t i1 = len1 - 1, i2 = len2 - 1;
    bool stopped = false;
    while (i1 >= 1 && i2 >= 1) {
      const int32_t c1 = i1, c2 = i2;
      const int code = band_step(b, &i1, &i2, &gap);
      if (code < 0) {
        band_warning(name, -code);
        stopped = true;  // the traceback cannot go on from this cell
        break;
      }
      if (code <= 2)
        c.aligned(p - c1, r - c2);
      else if (code == 3 || code == 5)
        c.gap1(p - c1, r - c2, code == 3);
      else
        c.gap2(p - c1, r - c2, code == 4);
    }
    if (!stopped) {
      for (int32_t k = i1; k >= 1; --k) c.gap1(p - k, r, k == 1);
      for (int32_t k = i2; k >= 1; --k) c.gap2(p, r - k, k == 1);
    }
    band_release(&b);
    return;
  }

  if (len1 == 0 || len2 == 0) {
    // k letters against none: one gap of k columns opened by its first one.
    for (int32_t k = 0; k < len1; ++k) c.gap1(p + k, r, k == 0);
    for (int32_t k = 0; k < len2; ++k) c.gap2(p, r + k, k == 0);
    return;
  }
  Band b;
  band_fill(&b, border, s1, p, len1, s2, r, len2);
  int32_t* bk = band_path(static_cast<size_t>(len1) + static_cast<size_t>(len2) + 1,
                          c.path_name[static_cast<int>(border)]);
  const int32_t corner = band_index(b, len1, len2);
  bk[0] = b.mt[corner] >= b.in[corner] ? 1 : 2;
  bool gap = bk[0] == 2;
  size_t n = 1;
  int32_t i1 = len1, i2 = len2;
  bool stopped = false;
  while (i1 >= 1 && i2 >= 1) {
    const int code = band_step(b, &i1, &i2, &gap);
    if (code < 0) {
      band_warning(name, -code);
      stopped = true;  // keep the columns traced so far, from this cell on
      break;
    }
    bk[n++] = code;
  }
  if (!stopped) {
    if (i1 > 0) {
      for (int32_t k = 1; k < i1; ++k) bk[n++] = 5;
      bk[n++] = 3;
      i1 = 0;
    } else if (i2 > 0) {
      for (int32_t k = 1; k < i2; ++k) bk[n++] = 6;
      bk[n++] = 4;
      i2 = 0;
    }
  }
  band_release(&b);
  int32_t x = p + i1, y = r + i2;
  for (size_t k = n - 1; k >= 1; --k) {
    switch (bk[k]) {
      case 1:
      case 2:
        c.aligned(x++, y++);
        break;
      case 3:
      case 5:
        c.gap1(x++, y, bk[k] == 3);
        break;
      case 4:
      case 6:
        c.gap2(x, y++, bk[k] == 4);
        break;
      default:
        band_warning(name, 3);
        break;
    }
  }
}

// Overlap trimming can leave an anchor of no column in a chain; a gap run
// through it is traced as two regions, and each would open it. Passes the
// columns on, dropping the opening of a run that a region takes over from
// the piece before it, so every gap run is opened once.
template <class C>
struct GapRunJoin {
  const char* const* region_name;
  const char* const* path_name;
  C& c;
  bool last_gap = false;  // the last column passed on was a gap column
  bool joined = false;    // the current piece began inside a gap run

  void piece() { joined = last_gap; }
  void aligned(int32_t p, int32_t r) {
    last_gap = joined = false;
    c.aligned(p, r);
  }
  void gap1(int32_t p, int32_t r, bool open) {
    last_gap = true;
    c.gap1(p, r, open && !joined);
  }
  void gap2(int32_t p, int32_t r, bool open) {
    last_gap = true;
    c.gap2(p, r, open && !joined);
  }
};

// Emits every column of an alignment, left to right: the left border, each
// anchor with the region to the next one, the right border.
template <class C>
void rebuild_alignment(const uint8_t* s1, const uint8_t* s2, const MA* ma, C& sink) {
  const tuple* t = ma->tuples;
  if (!t) return;
  GapRunJoin<C> c{sink.region_name, sink.path_name, sink};
  {
    const int32_t a = t->pos - t->diag - t->size, b = t->pos - t->size;
    // A border exists only when the box edge differs from the anchor on both sequences.
    if (a - ma->start1 > 0 && b - ma->start2 > 0)
      align_region(Border::left, s1, a, a - ma->start1, s2, b, b - ma->start2, c);
  }
  for (;; t = t->next) {
    const int32_t a = t->pos - t->diag - t->size, b = t->pos - t->size;
    for (int32_t k = 0; k < t->size; ++k) c.aligned(a + k, b + k);
    const int32_t e = t->pos - t->diag, f = t->pos;
    const tuple* u = t->next;
    c.piece();
    if (!u) {
      if (ma->end1 - e > 0 && ma->end2 - f > 0)
        align_region(Border::right, s1, e, ma->end1 - e, s2, f, ma->end2 - f, c);
      break;
    }
    align_region(Border::both, s1, e, (u->pos - u->diag - u->size) - e, s2, f,
                 (u->pos - u->size) - f, c);
  }
}
