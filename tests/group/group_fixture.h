// Small builders shared by the grouping tests: alignments with explicit
// tuple chains, and the insertion of an alignment into the window the way
// the regrouping pass does it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "group/avl.h"
#include "group/regroup.h"
#include "group/tables.h"
#include "hits/records.h"

namespace grouptest {

// A segment given by its start on both sequences and its length.
struct Seg {
  int32_t s1, s2, len;
};

// An alignment from start (s1, s2) to end (e1, e2) anchored on `segs`.
inline MA* make_ma(int32_t s1, int32_t s2, int32_t e1, int32_t e2, int32_t score,
                   const std::vector<Seg>& segs, int32_t chunk = 0) {
  MA* ma = (MA*)std::calloc(1, sizeof(MA));
  ma->start1 = s1;
  ma->start2 = s2;
  ma->end1 = e1;
  ma->end2 = e2;
  ma->score = score;
  ma->chunk = chunk;
  tuple** link = &ma->tuples;
  for (const Seg& g : segs) {
    *link = CreateTuple(g.s2 + g.len, g.s2 - g.s1, g.len);
    link = &(*link)->next;
  }
  return ma;
}

// An ungapped alignment of `len` letters on one segment.
inline MA* block(int32_t s1, int32_t s2, int32_t len, int32_t score, int32_t chunk = 0) {
  return make_ma(s1, s2, s1 + len, s2 + len, score, {{s1, s2, len}}, chunk);
}

// Appends to the feature's alignment list.
inline void append(Feature* f, MA* ma) {
  ma->next = nullptr;
  if (f->ma_tail)
    f->ma_tail->next = ma;
  else
    f->ma_head = ma;
  f->ma_tail = ma;
}

inline std::vector<MA*> list_of(const Feature* f) {
  std::vector<MA*> v;
  for (MA* m = f->ma_head; m; m = m->next) v.push_back(m);
  return v;
}

inline void free_list(Feature* f) {
  for (MA* m = f->ma_head; m;) {
    MA* next = m->next;
    FreeMA(m);
    m = next;
  }
  f->ma_head = f->ma_tail = nullptr;
}

// Puts an alignment into Q and T as a regrouping pass does, without linking.
inline list_MA* enter_window(Feature* f, MA* ma) { return window_enter(ma, f, true); }

// Run parameters at their defaults after start-up, restored after each test.
class GroupParams : public ::testing::Test {
 protected:
  int32_t saved[6] = {gp_gap_open, gp_gap_extend, gp_max_cost,
                      gp_delta,    gp_win_min,    gp_win_max};
  int64_t saved_size = gv_seq[1].size;
  double saved_window = gp_window;
  void SetUp() override {
    gp_gap_open = -16;
    gp_gap_extend = -4;
    gp_max_cost = 5;
    gp_delta = 6;
    gp_win_min = 64;
    gp_win_max = 65536;
    gp_window = 16.0;
    gv_seq[1].size = 1000000;
  }
  void TearDown() override {
    gp_gap_open = saved[0];
    gp_gap_extend = saved[1];
    gp_max_cost = saved[2];
    gp_delta = saved[3];
    gp_win_min = saved[4];
    gp_win_max = saved[5];
    gv_seq[1].size = saved_size;
    gp_window = saved_window;
  }
};

}  // namespace grouptest
