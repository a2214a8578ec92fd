#include "report/placement.h"

#include <algorithm>
#include <cmath>

namespace {

struct Span {
  int32_t query_chunk;
  int32_t q0, q1;  // query letters on the chunk's forward strand
  int32_t score;
  int32_t rank;  // position in score order
};

// The spans of one query chunk sorted by start, with a tree of the largest
// end over each range of them: the spans that hold a point are found in
// time proportional to their number (times a logarithm), so a deep repeat
// costs what it holds and a long alignment costs nothing to the others.
struct Stabber {
  const std::vector<Span>* spans;
  size_t first, count;  // this chunk's slice of spans
  std::vector<int64_t> max_end2;  // doubled ends, one node per range
  size_t leaves;

  void build(const std::vector<Span>& all, size_t f, size_t n) {
    spans = &all;
    first = f;
    count = n;
    leaves = 1;
    while (leaves < n) leaves *= 2;
    max_end2.assign(2 * leaves, INT64_MIN);
    for (size_t k = 0; k < n; ++k) max_end2[leaves + k] = 2 * (int64_t)all[f + k].q1;
    for (size_t k = leaves - 1; k >= 1; --k)
      max_end2[k] = std::max(max_end2[2 * k], max_end2[2 * k + 1]);
  }

  // Calls visit(index) for every span k < `below` of the slice whose doubled
  // end is at least m2.
  template <typename Visit>
  void stab(size_t node, size_t lo, size_t hi, size_t below, int64_t m2, Visit& visit) const {
    if (lo >= below || max_end2[node] < m2) return;
    if (hi - lo == 1) {
      visit(first + lo);
      return;
    }
    const size_t mid = (lo + hi) / 2;
    stab(2 * node, lo, mid, below, m2, visit);
    stab(2 * node + 1, mid, hi, below, m2, visit);
  }
};

}  // namespace

void place_records(const MA* head, int32_t limit, const int32_t* query_sizes,
                   std::vector<Placement>* out) {
  std::vector<Span> spans;
  for (const MA* ma = head; ma && (int64_t)spans.size() < limit; ma = ma->next) {
    const int32_t Q = query_sizes[ma->query_chunk];
    const int32_t q0 = ma->reverse ? Q - ma->end1 : ma->start1;
    const int32_t q1 = ma->reverse ? Q - ma->start1 : ma->end1;
    spans.push_back({ma->query_chunk, q0, q1, ma->score, 0});
  }
  const size_t n = spans.size();
  out->assign(n, Placement{0, 0});
  {
    size_t k = 0;
    for (const MA* ma = head; k < n; ma = ma->next, ++k)
      (*out)[k].flag = ma->reverse ? kSamReverse : 0;
  }
  // Score order (ties in list order) gives each record its rank.
  std::vector<size_t> by_score(n);
  for (size_t k = 0; k < n; ++k) by_score[k] = k;
  std::stable_sort(by_score.begin(), by_score.end(),
                   [&](size_t a, size_t b) { return spans[a].score > spans[b].score; });
  for (size_t r = 0; r < n; ++r) spans[by_score[r]].rank = (int32_t)r;
  // Spans by query chunk, then start.
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Span& x = spans[a];
    const Span& y = spans[b];
    if (x.query_chunk != y.query_chunk) return x.query_chunk < y.query_chunk;
    if (x.q0 != y.q0) return x.q0 < y.q0;
    return a < b;
  });
  std::vector<Span> sorted(n);
  for (size_t s = 0; s < n; ++s) sorted[s] = spans[order[s]];
  std::vector<uint8_t> secondary(n, 0);  // by sorted slot
  Stabber tree;
  size_t chunk_first = 0;
  // Chunks one by one, their records in score order.
  std::vector<size_t> chunk_ranked;
  while (chunk_first < n) {
    size_t chunk_end = chunk_first;
    while (chunk_end < n && sorted[chunk_end].query_chunk == sorted[chunk_first].query_chunk)
      ++chunk_end;
    tree.build(sorted, chunk_first, chunk_end - chunk_first);
    chunk_ranked.clear();
    for (size_t s = chunk_first; s < chunk_end; ++s) chunk_ranked.push_back(s);
    std::sort(chunk_ranked.begin(), chunk_ranked.end(),
              [&](size_t a, size_t b) { return sorted[a].rank < sorted[b].rank; });
    bool first = true;
    for (size_t s : chunk_ranked) {
      const Span& x = sorted[s];
      const int64_t m2 = (int64_t)x.q0 + x.q1;
      const int64_t length = (int64_t)x.q1 - x.q0;
      // Spans starting after the midpoint cannot cover half of x.
      const size_t below =
          (size_t)(std::upper_bound(sorted.begin() + (long)chunk_first,
                                    sorted.begin() + (long)chunk_end, m2,
                                    [](int64_t v, const Span& y) { return v < 2 * (int64_t)y.q0; }) -
                   sorted.begin()) -
          chunk_first;
      int32_t s2 = 0;
      bool covered_by_better = false;
      auto visit = [&](size_t t) {
        if (t == s) return;
        const Span& y = sorted[t];
        const int64_t overlap = (int64_t)std::min(x.q1, y.q1) - std::max(x.q0, y.q0);
        if (2 * overlap < length) return;
        s2 = std::max(s2, y.score);
        if (y.rank < x.rank && !secondary[t]) covered_by_better = true;
      };
      tree.stab(1, 0, tree.leaves, below, m2, visit);
      Placement& p = (*out)[order[s]];
      if (first)
        first = false;
      else if (covered_by_better) {
        p.flag |= kSamSecondary;
        secondary[s] = 1;
      } else
        p.flag |= kSamSupplementary;
      double q = x.score > 0 ? 60.0 * (1.0 - (double)s2 / (double)x.score) : 0.0;
      q = std::floor(q + 0.5);
      p.mapq = (uint8_t)std::clamp(q, 0.0, 60.0);
    }
    chunk_first = chunk_end;
  }
}
