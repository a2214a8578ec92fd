#include "hits/stream.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/fail.h"
#include "core/params.h"
#include "index/keylist.h"
#include "index/radix.h"
#include "index/subject.h"

namespace {

// Hits a window of subject positions aims at: buffers of a few MiB.
constexpr uint64_t kWindowHits = (uint64_t)1 << 19;

}  // namespace

// Cost rule: the stream is taken when hits <= subject letters * seeds.
// A scan computes and looks up every seed's key at every subject position
// (about 65 ns each, measured on a 48 kb chunk against a 5.7 Mb genome);
// the stream pays about 36 ns per hit for putting it into scan order. What
// follows costs the same on both paths, so the stream would pay up to
// about 1.8 hits per position and seed; the rule keeps a margin.
bool StreamIsCheaper(uint64_t hits, int64_t subject_letters, int32_t seeds) {
  return hits <= (uint64_t)subject_letters * (uint64_t)seeds;
}

bool PrepareHitStream(const uint8_t* seq1, int32_t L1, const SubjectIndex* index,
                      int64_t subject_total, HitStream* hs) {
  if (!index || gp_hit_path == 1 || L1 >= (1 << kStreamQueryBits) || subject_total <= 0 ||
      index->total != subject_total || index->seeds != gp_seed_count)
    return false;
  hs->index = index;
  hs->total = subject_total;
  hs->origin = index->origin;
  hs->groups.clear();
  hs->q.clear();
  hs->hits = 0;
  hs->removed = 0;
  try {
    SparseKeyList keys;
    for (int32_t s = 0; s < gp_seed_count; ++s) {
      const SubjectSeedIndex& sub = index->seed[s];
      hs->removed += CreateSparseKeyList(seq1, L1, s, sub.excluded, &keys);
      for (size_t g = 0; g < keys.keys.size(); ++g) {
        const uint32_t k = keys.keys[g];
        const uint32_t cur = sub.first[k], end = sub.first[k + 1];
        if (cur == end) continue;
        const uint32_t qb = (uint32_t)hs->q.size();
        hs->q.insert(hs->q.end(), keys.q.begin() + keys.begin[g],
                     keys.q.begin() + keys.begin[g + 1]);
        hs->groups.push_back({cur, end, qb, (uint32_t)hs->q.size(), s});
        hs->hits += (uint64_t)(end - cur) * (keys.begin[g + 1] - keys.begin[g]);
      }
    }
  } catch (const std::bad_alloc&) {
    fail_allocation("hit_stream", "PrepareHitStream()");
  }
  if (gp_hit_path != 2 && !StreamIsCheaper(hs->hits, subject_total, gp_seed_count)) return false;
  // Windows sized for about kWindowHits hits each, and never so small that
  // walking the groups costs more than the hits of a window.
  hs->window_hits = std::max<uint64_t>(kWindowHits, 4 * hs->groups.size());
  const uint64_t n = std::max<uint64_t>(hs->hits, 1);
  hs->window_len = (int64_t)std::clamp<uint64_t>((uint64_t)subject_total * hs->window_hits / n, 1,
                                                 (uint64_t)subject_total);
  hs->window_start = hs->window_end = 0;
  hs->buf.clear();
  hs->next = 0;
  return true;
}

bool HitStreamRefill(HitStream* hs) {
  if (hs->window_end >= hs->total) return false;
  const int64_t w0 = hs->window_end;
  const int64_t w1 = std::min(hs->total, w0 + hs->window_len);
  hs->buf.clear();
  hs->next = 0;
  try {
    for (HitStream::Group& g : hs->groups) {
      const uint32_t* pos = hs->index->seed[g.seed].pos;
      const uint64_t tag = (uint64_t)g.seed << kStreamQueryBits;
      for (; g.cur < g.end && pos[g.cur] < w1; ++g.cur) {
        const uint64_t at = (uint64_t)(pos[g.cur] - w0) << 32 | tag;
        for (uint32_t i = g.qb; i < g.qe; ++i) hs->buf.push_back(at | (uint32_t)hs->q[i]);
      }
    }
    // Within one position and seed the hits are already in query order, and
    // the seeds were walked in table order: ordering by position alone,
    // stably, gives the scan order.
    radix_sort_field(hs->buf, hs->tmp, 32, std::bit_width((uint64_t)(w1 - w0 - 1)));
  } catch (const std::bad_alloc&) {
    fail_allocation("hit_stream", "HitStreamRefill()");
  }
  // Dense stretches of hits shrink the next window, sparse ones widen it.
  const uint64_t made = hs->buf.size();
  if (made > 2 * hs->window_hits && hs->window_len > 1)
    hs->window_len /= 2;
  else if (made < hs->window_hits / 2)
    hs->window_len = std::min(hs->total, hs->window_len * 2);
  hs->window_start = w0;
  hs->window_end = w1;
  return true;
}
