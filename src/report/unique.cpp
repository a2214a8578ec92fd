#include "report/unique.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "align/engine.h"
#include "core/feature.h"
#include "hits/records.h"

namespace {

// A run of consecutive aligned pairs on one diagonal: sequence 1 [p, p + n)
// against sequence 2 [p + diag, p + diag + n).
struct Block {
  int32_t diag, p, n;
};

// Column consumer of the banded engine that keeps only the aligned pairs,
// as blocks.
struct BlockSink {
  static constexpr const char* region_name[3] = {"alignment_SG_unique_Border_noflush()",
                                                 "right_alignment_SG_unique_Border()",
                                                 "left_alignment_SG_unique_Border()"};
  static constexpr const char* path_name[2] = {"alignment_SG_unique_Border()",
                                               "right_alignment_SG_unique_Border()"};
  std::vector<Block>* out;

  void aligned(int32_t p, int32_t r) {
    if (!out->empty()) {
      Block& b = out->back();
      if (b.diag == r - p && b.p + b.n == p) {
        ++b.n;
        return;
      }
    }
    out->push_back({r - p, p, 1});
  }
  void gap1(int32_t, int32_t, bool) {}
  void gap2(int32_t, int32_t, bool) {}
};

// Aligned pairs of the kept alignments: per diagonal, disjoint intervals of
// sequence 1 positions, keyed by (diagonal, start), mapped to their end.
using PairSet = std::map<std::pair<int32_t, int32_t>, int32_t>;

bool covered(const PairSet& set, const Block& b) {
  auto it = set.upper_bound({b.diag, b.p});
  if (it == set.begin()) return false;
  --it;
  return it->first.first == b.diag && it->second >= b.p + b.n;
}

void insert(PairSet* set, const Block& b) {
  int32_t lo = b.p, hi = b.p + b.n;
  auto it = set->upper_bound({b.diag, lo});
  if (it != set->begin()) {
    auto prev = std::prev(it);
    if (prev->first.first == b.diag && prev->second >= lo) it = prev;
  }
  // Merge every interval of the diagonal that touches [lo, hi).
  while (it != set->end() && it->first.first == b.diag && it->first.second <= hi) {
    lo = std::min(lo, it->first.second);
    hi = std::max(hi, it->second);
    it = set->erase(it);
  }
  set->emplace(std::make_pair(b.diag, lo), hi);
}

struct Entry {
  MA* ma;
  int32_t order;  // position in the list
  bool kept;
  bool inserted;  // its pairs are in the set
};

bool boxes_meet(const MA* a, const MA* b) {
  return a->start1 < b->end1 && b->start1 < a->end1 && a->start2 < b->end2 &&
         b->start2 < a->end2;
}

}  // namespace

uint32_t cull_contained_MA(Feature* f, const uint8_t* query, const uint8_t* data2,
                           const int64_t* chunkstart2) {
  std::vector<Entry> all;
  int32_t n = 0;
  for (MA* ma = f->ma_head; ma; ma = ma->next) all.push_back({ma, n++, true, false});
  // By subject chunk, then in the order in which an alignment can be
  // contained only in those before it.
  std::vector<Entry*> order;
  order.reserve(all.size());
  for (Entry& e : all) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    if (a->ma->chunk != b->ma->chunk) return a->ma->chunk < b->ma->chunk;
    if (a->ma->score != b->ma->score) return a->ma->score > b->ma->score;
    return a->order < b->order;
  });

  std::vector<Block> blocks;
  auto rebuild = [&](const MA* ma) {
    blocks.clear();
    BlockSink sink{&blocks};
    rebuild_alignment(query, data2 + chunkstart2[ma->chunk], ma, sink);
  };
  uint32_t dropped = 0;
  PairSet set;
  std::vector<Entry*> kept;
  for (size_t i = 0; i < order.size(); ++i) {
    Entry* x = order[i];
    if (i == 0 || order[i - 1]->ma->chunk != x->ma->chunk) {
      set.clear();
      kept.clear();
    }
    // A pair of x lies in x's box: only kept alignments whose box meets it
    // can hold one. Their pairs enter the set when first needed.
    bool any = false;
    for (Entry* k : kept) {
      if (!boxes_meet(k->ma, x->ma)) continue;
      any = true;
      if (k->inserted) continue;
      rebuild(k->ma);
      for (const Block& b : blocks) insert(&set, b);
      k->inserted = true;
    }
    if (any) {
      rebuild(x->ma);
      const bool inside = std::all_of(blocks.begin(), blocks.end(),
                                      [&](const Block& b) { return covered(set, b); });
      if (inside) {
        x->kept = false;
        ++dropped;
        continue;
      }
      for (const Block& b : blocks) insert(&set, b);
      x->inserted = true;
    }
    kept.push_back(x);
  }

  MA** link = &f->ma_head;
  MA* tail = nullptr;
  for (Entry& e : all) {
    if (e.kept) {
      *link = e.ma;
      link = &e.ma->next;
      tail = e.ma;
    } else {
      FreeMA(e.ma);
    }
  }
  *link = nullptr;
  f->ma_tail = tail;
  return dropped;
}
