#include "report/chains.h"

#include <algorithm>

#include "core/params.h"

int64_t chain_gap_cost(const ChainLink& a, const ChainLink& b, int64_t match) {
  const int64_t skipped = ((int64_t)b.q0 - a.q1) + ((int64_t)b.t0 - a.t1);
  return 4 * kChainScoreUnit * match + match * skipped;
}

int64_t chain_match_score() {
  int64_t m = 1;
  for (int c = 0; c < 4; ++c) m = std::max<int64_t>(m, gp_substitution[c][c]);
  return std::min<int64_t>(m, int64_t(1) << 20);
}

namespace {

// The best (value, link) of a prefix of subject end ranks; equal values
// go to the earlier link, so the chains depend on the order alone.
struct Best {
  int64_t value;
  int32_t link;
};

bool better(const Best& x, const Best& y) {
  if (y.link < 0) return x.link >= 0;
  if (x.link < 0) return false;
  return x.value > y.value || (x.value == y.value && x.link < y.link);
}

struct PrefixMax {
  std::vector<Best> tree;  // 1-based Fenwick tree
  explicit PrefixMax(size_t n) : tree(n + 1, Best{0, -1}) {}
  void add(size_t rank, Best b) {
    for (size_t i = rank + 1; i < tree.size(); i += i & (~i + 1))
      if (better(b, tree[i])) tree[i] = b;
  }
  // Over ranks 0 .. count - 1.
  Best query(size_t count) const {
    Best b{0, -1};
    for (size_t i = count; i > 0; i -= i & (~i + 1))
      if (better(tree[i], b)) b = tree[i];
    return b;
  }
};

}  // namespace

std::vector<ChainOfLinks> chain_links(const std::vector<ChainLink>& links, int64_t match) {
  const int32_t n = (int32_t)links.size();
  std::vector<int64_t> best(n);     // hundredths: the best chain ending at each link
  std::vector<int32_t> pred(n, -1);
  std::vector<int32_t> ends;        // subject ends, the ranks of the prefix maxima
  ends.reserve(n);
  for (const ChainLink& l : links) ends.push_back(l.t1);
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  std::vector<int32_t> by_query_end(n);
  for (int32_t i = 0; i < n; ++i) by_query_end[i] = i;
  std::stable_sort(by_query_end.begin(), by_query_end.end(),
                   [&links](int32_t x, int32_t y) { return links[x].q1 < links[y].q1; });
  PrefixMax done(ends.size());
  size_t next_end = 0;
  for (int32_t b = 0; b < n; ++b) {
    const ChainLink& l = links[b];
    // Every link ending on the query before this one starts can precede it;
    // those are all computed, since they start earlier. Links empty on
    // either sequence precede nothing.
    for (; next_end < by_query_end.size() && links[by_query_end[next_end]].q1 <= l.q0; ++next_end) {
      const int32_t a = by_query_end[next_end];
      const ChainLink& la = links[a];
      if (a >= b || la.q1 <= la.q0 || la.t1 <= la.t0) continue;
      const size_t rank = std::lower_bound(ends.begin(), ends.end(), la.t1) - ends.begin();
      done.add(rank, Best{best[a] + match * ((int64_t)la.q1 + la.t1), a});
    }
    best[b] = kChainScoreUnit * l.score;
    const size_t count = std::upper_bound(ends.begin(), ends.end(), l.t0) - ends.begin();
    const Best p = done.query(count);
    if (p.link >= 0) {
      const int64_t gain =
          p.value - match * ((int64_t)l.q0 + l.t0) - 4 * kChainScoreUnit * match;
      if (gain > 0) {
        best[b] += gain;
        pred[b] = p.link;
      }
    }
  }
  std::vector<int32_t> order(n);
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&best](int32_t x, int32_t y) {
    return best[x] != best[y] ? best[x] > best[y] : x < y;
  });
  std::vector<bool> taken(n, false);
  std::vector<ChainOfLinks> chains;
  std::vector<int32_t> path;
  std::vector<int64_t> tail;
  for (int32_t end : order) {
    if (taken[end]) continue;
    path.clear();
    for (int32_t x = end; x >= 0 && !taken[x]; x = pred[x]) {
      path.push_back(x);
      taken[x] = true;
    }
    std::reverse(path.begin(), path.end());
    // The best tail of path[0, m) is a chain; what precedes it chains again.
    for (size_t m = path.size(); m > 0;) {
      tail.assign(m, 0);
      tail[m - 1] = kChainScoreUnit * links[path[m - 1]].score;
      size_t from = m - 1;
      for (size_t k = m - 1; k-- > 0;) {
        tail[k] = tail[k + 1] + kChainScoreUnit * links[path[k]].score -
                  chain_gap_cost(links[path[k]], links[path[k + 1]], match);
        if (tail[k] >= tail[from]) from = k;
      }
      chains.push_back(ChainOfLinks{tail[from], std::vector<int32_t>(path.begin() + from, path.begin() + m)});
      m = from;
    }
  }
  return chains;
}
