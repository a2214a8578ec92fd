// Seed hits of one query chunk produced from the subject index instead of
// a scan of the subject: the chunk's own keys (after its exclusions and
// trimming) are looked up, and the hits come out in the order the scanner
// visits them: subject position, then seed in table order, then query
// occurrence in increasing order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Feature;
struct SubjectIndex;

struct HitStream {
  // One stored query key of one seed: its subject windows pos[cur .. end)
  // and its query occurrences q[qb .. qe).
  struct Group {
    uint32_t cur, end;
    uint32_t qb, qe;
    int32_t seed;
  };
  const SubjectIndex* index = nullptr;
  std::vector<Group> groups;  // seeds in table order, keys increasing
  std::vector<int32_t> q;
  uint64_t hits = 0;       // exact number of hits of the chunk
  uint64_t removed = 0;    // keys the chunk's trimming removed
  int64_t total = 0;       // letters the index covers
  int64_t origin = 0;      // their first position in the subject
  // Hits of the current window of index positions [window_start,
  // window_end) (subject positions less `origin`), packed as offset << 32 | seed << 27 | q, in scan order.
  std::vector<uint64_t> buf, tmp;
  size_t next = 0;
  int64_t window_start = 0;
  int64_t window_end = 0;
  int64_t window_len = 1;
  uint64_t window_hits = 1;  // hits a window aims at
};

constexpr int32_t kStreamSeedBits = 5;
constexpr int32_t kStreamQueryBits = 27;

// The cost rule choosing the stream for a chunk with `hits` seed hits.
bool StreamIsCheaper(uint64_t hits, int64_t subject_letters, int32_t seeds);

// Indexes the chunk sparsely, counts its hits against `index` and decides
// between the stream and the full scan of the index's subject chunks
// (gp_hit_path, then the cost rule); `subject_total` is their letters.
// True: the stream is ready and hs->removed is the chunk's keys_removed.
bool PrepareHitStream(const uint8_t* seq1, int32_t L1, const SubjectIndex* index,
                      int64_t subject_total, HitStream* hs);
// Produces the next window; false when the subject is exhausted.
bool HitStreamRefill(HitStream* hs);

// The next hit without consuming it, at its subject position; false at the
// end of the stream.
inline bool HitStreamPeek(HitStream* hs, int64_t* at, int* seed, int32_t* q) {
  while (hs->next == hs->buf.size())
    if (!HitStreamRefill(hs)) return false;
  const uint64_t x = hs->buf[hs->next];
  *at = hs->origin + hs->window_start + (int64_t)(x >> 32);
  *seed = (int)((x >> kStreamQueryBits) & ((1u << kStreamSeedBits) - 1));
  *q = (int32_t)(x & ((1u << kStreamQueryBits) - 1));
  return true;
}
inline void HitStreamPop(HitStream* hs) { ++hs->next; }
