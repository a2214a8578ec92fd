/*
 * Thins a list of alignments greedily. best_order ranks them by falling score, and keep_best_MA
 * accepts one only if at most a tenth of its query interval is covered by those accepted before;
 * kBestBoth asks the same of the subject interval. Accepted intervals enter per-chunk covers, so
 * rank decides who survives. Survivors keep their list order.
 */
#include "report/best.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "hits/records.h"

namespace {

using Cover = LetterCover;

// Whether more than a tenth of [a, b) is covered; stops as soon as it is,
// so an alignment over many small kept ones costs no more than it must.
bool mostly_free(const Cover& c, int32_t a, int32_t b) {
  const int64_t allowed = (int64_t)(b - a);  // covered * 10 <= length
  int64_t covered = 0;
  auto it = c.upper_bound(a);
  // The interval starting at or before a may still reach past it.
  if (it != c.begin() && std::prev(it)->second > a) --it;
  for (; it != c.end() && it->first < b; ++it) {
    covered += std::min(it->second, b) - std::max(it->first, a);
    // For 100 letters, 10 covered pass (100 > 100 is false) and 11 fail.
    if (covered * 10 > allowed) return false;
  }
  return true;
}

}  // namespace

// Keeps intervals disjoint, so mostly_free counts no letter twice. Touching ones merge: adding [5,
// 10) to [0, 5) leaves [0, 10).
void cover_add(LetterCover* cover, int32_t a, int32_t b) {
  LetterCover& c = *cover;
  auto it = c.upper_bound(a);
  if (it != c.begin() && std::prev(it)->second >= a) --it;
  while (it != c.end() && it->first <= b) {
    a = std::min(a, it->first);
    b = std::max(b, it->second);
    it = c.erase(it);
  }
  c.emplace(a, b);
}

std::vector<BestCandidate> best_order(MA* head, const int32_t* query_sizes) {
  std::vector<BestCandidate> order;
  for (MA* ma = head; ma; ma = ma->next) {
    const int32_t Q = query_sizes[ma->query_chunk];
    // Both strands compete in forward coordinates: with Q = 100, reverse [10, 30) becomes [70,
    // 90).
    const int32_t q0 = ma->reverse ? Q - ma->end1 : ma->start1;
    const int32_t q1 = ma->reverse ? Q - ma->start1 : ma->end1;
    order.push_back({ma->score, ma->query_chunk, ma->chunk, ma->reverse, q0, q1, ma->start2,
                     ma->end2, order.size(), ma});
  }
  std::sort(order.begin(), order.end(), [](const BestCandidate& x, const BestCandidate& y) {
    if (x.score != y.score) return x.score > y.score;
    // The list position is unique, so ties never depend on the unstable sort.
    return std::tie(x.query_chunk, x.chunk, x.reverse, x.q0, x.q1, x.s0, x.s1, x.position) <
           std::tie(y.query_chunk, y.chunk, y.reverse, y.q0, y.q1, y.s0, y.s1, y.position);
  });
  return order;
}

void keep_best_MA(MA** head, MA** tail, int32_t mode, int32_t query_chunks,
                  const int32_t* query_sizes, int32_t subject_chunks, uint64_t dropped[2]) {
  const std::vector<BestCandidate> order = best_order(*head, query_sizes);
  // Covers for the query chunks the list holds only: the run reduces each
  // chunk's list on its own, among thousands of chunks.
  int32_t low = query_chunks, high = -1;
  for (const BestCandidate& c : order) {
    low = std::min(low, c.query_chunk);
    high = std::max(high, c.query_chunk);
  }
  std::vector<Cover> query_cover(high >= low ? (size_t)(high - low + 1) : 0);
  std::vector<Cover> subject_cover(mode == kBestBoth ? subject_chunks : 0);
  std::vector<bool> kept(order.size(), false);
  for (const BestCandidate& c : order) {
    Cover& q = query_cover[c.query_chunk - low];
    if (!mostly_free(q, c.q0, c.q1)) continue;
    if (mode == kBestBoth) {
      // The subject is tested before either cover changes, so a rejected alignment blocks nothing.
      Cover& s = subject_cover[c.chunk];
      if (!mostly_free(s, c.s0, c.s1)) continue;
      cover_add(&s, c.s0, c.s1);
    }
    cover_add(&q, c.q0, c.q1);
    kept[c.position] = true;
  }
  MA* new_head = nullptr;
  MA* new_tail = nullptr;
  size_t k = 0;
  // k follows the positions best_order assigned; next is read before the node may be freed.
  for (MA* ma = *head; ma; ++k) {
    MA* next = ma->next;
    if (kept[k]) {
      ma->next = nullptr;
      (new_tail ? new_tail->next : new_head) = ma;
      new_tail = ma;
    } else {
      dropped[ma->reverse ? 1 : 0] += 1;
      FreeMA(ma);
    }
    ma = next;
  }
  *head = new_head;
  *tail = new_tail;
}
