// Fixtures shared by the hit, chain and scanner tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "hits/records.h"

namespace hits_test {

inline std::vector<uint8_t> codes(const std::string& s) {
  static const char letters[] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
  std::vector<uint8_t> v;
  for (char c : s) v.push_back(uint8_t(std::strchr(letters, c) - letters));
  return v;
}

inline std::string random_dna(std::mt19937& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "ACGT"[rng() % 4];
  return s;
}

// Default run parameters of the search (rho 135, delta 6, costs of -M 3).
inline void default_search_parameters() {
  static int32_t** table = int_directtable(32, 32);
  gp_substitution = table;
  gp_costs[0] = 5, gp_costs[1] = -4, gp_costs[2] = -3, gp_costs[3] = -4;
  FillSubstitutionMatrix();
  gp_max_cost = 5;
  gp_gap_open = -16;
  gp_gap_extend = -4;
  gp_rho = 135;
  gp_delta = 6;
  gp_delta_rho = gp_delta + gp_rho + 1;
  gp_xdrop = 25;
  gp_entropy = -1.0;  // let every box through unless a test says otherwise
  gp_nbO = 1000000;
  gp_hitcriterion = 2;
  gp_tandems = 16;
}

// A worker record with its work areas, as InitFeature would make it.
struct Worker {
  Feature f;
  std::vector<int32_t> buffer = std::vector<int32_t>(4194305);
  int64_t macount[32] = {};
  explicit Worker(int32_t min_score = 0, int32_t offset = 0) {
    f.buffer01 = buffer.data();
    f.buffer01_ints = (int64_t)buffer.size();
    f.MAcount = macount;
    f.min_score.store(min_score);
    f.diag_offset = offset;
    f.tl_head = f.tl_tail = CreateTupleList();
  }
  ~Worker() {
    for (MA* m = f.ma_head; m;) {
      MA* n = m->next;
      FreeMA(m);
      m = n;
    }
    tuplelist* prev = f.tl_head;
    for (tuplelist* cur = prev->next; cur;) DeleteTupleList(&cur, &prev, &f.tl_tail);
    std::free(f.tl_head);
  }
  // A pending tuple from its sequence-1 start, sequence-2 start and size.
  tuple* make(int32_t x, int32_t y, int32_t size) {
    return CreateTuple(y + size, y - x + f.diag_offset, size);
  }
  // A pending chain of tuples, appended to the list.
  tuplelist* chain(std::initializer_list<tuple*> ts) {
    tuple* prev = nullptr;
    tuplelist* tl = nullptr;
    for (tuple* t : ts) {
      if (!prev)
        tl = StartTupleList(&f, t);
      else
        prev->next = t;
      prev = t;
    }
    return tl;
  }
  int alignments() const {
    int n = 0;
    for (MA* m = f.ma_head; m; m = m->next) ++n;
    return n;
  }
};

}  // namespace hits_test
