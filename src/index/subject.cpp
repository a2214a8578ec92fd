#include "index/subject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "core/budget.h"
#include "core/fail.h"
#include "index/keylist.h"
#include "index/seeds.h"
#include "seq/prepare.h"
#include "seq/tandem.h"

SubjectIndex* gv_subject_index = nullptr;
size_t gv_subject_index_bytes = 0;
int32_t gv_subject_index_slices = 0;

namespace {

// The subject chunks an index covers.
struct Range {
  int32_t first, end;
  int64_t origin;  // position of chunk `first`
};

// Calls visit(key, start) for every indexed window of seed s in the chunks
// of `r` that starts at [lo, hi), in position order, positions counted from
// r.origin.
template <class Visit>
void for_each_window(const SeqData& sub, const Range& r, int s,
                     const std::vector<uint64_t>& excluded, int64_t lo, int64_t hi,
                     const Visit& visit) {
  const int32_t span = gp_seed_span[s];
  if (span <= 0) return;  // no key: the scanners mark no hit for such a seed
  for (int32_t j = r.first; j < r.end; ++j) {
    const int64_t at = sub.chunkstart[j] - r.origin;
    if (at >= hi) break;
    if (at + sub.chunksize[j] <= lo) continue;
    const uint8_t* x = sub.data + sub.chunkstart[j];
    const SeedMask mask = SeedMaskOf(x);
    const int32_t from = (int32_t)std::max<int64_t>(0, lo - at);
    const int32_t starts = (int32_t)std::min<int64_t>(sub.chunksize[j] - span + 1, hi - at);
    for (int32_t p = from; p < starts; ++p) {
      uint32_t key;
      if (seed_key(s, x + p, &key) && !mask.any(p, span) && !key_excluded(excluded, key))
        visit(key, (uint32_t)(at + p));
    }
  }
}

// Buckets of 2^14 keys (a 64 KiB count table) while that makes at most
// 4096 of them; heavier seeds take up to 2^16 keys a bucket instead.
int32_t bucket_low_bits(int32_t weight) {
  return weight <= 14 ? weight : std::min(16, std::max(14, weight - 12));
}

// A two-level counting sort. Counting into one table of all 2^weight keys
// costs a cache miss per window, twice; instead a streaming pass splits the
// windows by the high bits of their keys, in position order, straight into
// their final area of pos (the keys of a bucket are contiguous), and each
// bucket is then sorted by its low bits with tables that stay in cache.
// `parts` threads share each pass: the letters cut into parts of equal
// length, part k writing each bucket after the windows of parts before it,
// so that a bucket stays in position order; then the buckets shared out.
void build_seed(const SeqData& sub, const Range& r, int64_t letters, int s, int32_t parts,
                SubjectSeedIndex* out) {
  const int32_t weight = gp_seed_weight[s];
  const size_t N = (size_t)1 << weight;
  const int32_t lb = bucket_low_bits(weight);
  const size_t buckets = N >> lb;
  const size_t slice = (size_t)1 << lb;
  const uint32_t low_mask = (uint32_t)(slice - 1);
  std::vector<uint32_t> begin;
  std::vector<std::vector<uint32_t>> count((size_t)parts);  // per part and bucket, then its cursors
  try {
    out->excluded = ExcludedKeyBits(s);
    begin.assign(buckets + 1, 0);
    for (std::vector<uint32_t>& c : count) c.assign(buckets, 0);
  } catch (const std::bad_alloc&) {
    fail_allocation("subject_excluded", "BuildSubjectIndex()");
  }
  auto part_lo = [&](int32_t k) { return letters * k / parts; };
  BudgetRun(parts, [&](int32_t k) {
    uint32_t* const c = count[(size_t)k].data();
    for_each_window(sub, r, s, out->excluded, part_lo(k), part_lo(k + 1),
                    [c, lb](uint32_t key, uint32_t) { ++c[key >> lb]; });
  });
  uint32_t widest = 0;
  for (size_t b = 0; b < buckets; ++b) {
    uint32_t run = begin[b];
    for (std::vector<uint32_t>& c : count) {
      const uint32_t n = c[b];
      c[b] = run;
      run += n;
    }
    begin[b + 1] = run;
    widest = std::max(widest, run - begin[b]);
  }
  const size_t total = begin[buckets];
  // Plain pages: the default weights split into 16 write streams, which
  // the TLB covers; huge pages would only add the kernel's time to clear them.
  uint32_t* pos = static_cast<uint32_t*>(xmalloc(
      (total + 1) * sizeof(uint32_t), "subject_pos", "BuildSubjectIndex()"));
  uint16_t* key_low = static_cast<uint16_t*>(xmalloc(
      (total + 1) * sizeof(uint16_t), "subject_key", "BuildSubjectIndex()"));
  BudgetRun(parts, [&](int32_t k) {
    uint32_t* const cur = count[(size_t)k].data();
    for_each_window(sub, r, s, out->excluded, part_lo(k), part_lo(k + 1),
                    [=](uint32_t key, uint32_t at) {
                      const uint32_t o = cur[key >> lb]++;
                      pos[o] = at;
                      key_low[o] = (uint16_t)(key & low_mask);
                    });
  });
  uint32_t* first = static_cast<uint32_t*>(
      xmalloc((N + 1) * sizeof(uint32_t), "subject_first", "BuildSubjectIndex()"));
  BudgetRun(std::min<int32_t>(parts, (int32_t)buckets), [&](int32_t k) {
    std::vector<uint32_t> local, sorted;
    try {
      local.resize(slice);
      sorted.resize(widest);
    } catch (const std::bad_alloc&) {
      fail_allocation("subject_pos", "BuildSubjectIndex()");
    }
    uint32_t* const t = local.data();
    for (size_t b = (size_t)k; b < buckets; b += (size_t)parts) {
      const uint32_t from = begin[b], to = begin[b + 1];
      std::fill(t, t + slice, 0u);
      for (uint32_t o = from; o < to; ++o) ++t[key_low[o]];
      // Counts become the bucket's offsets in first and cursors into sorted.
      uint32_t run = 0;
      uint32_t* const f = first + (b << lb);
      for (size_t x = 0; x < slice; ++x) {
        const uint32_t c = t[x];
        f[x] = from + run;
        t[x] = run;
        run += c;
      }
      for (uint32_t o = from; o < to; ++o) sorted[t[key_low[o]]++] = pos[o];
      if (to > from) std::memcpy(pos + from, sorted.data(), (size_t)(to - from) * sizeof(uint32_t));
    }
  });
  first[N] = (uint32_t)total;
  std::free(key_low);
  out->first = first;
  out->pos = pos;
}

// Threads that build one seed's index: a part of a million letters at least.
int32_t build_parts(int64_t letters) {
  return (int32_t)std::clamp<int64_t>(letters >> 20, 1, std::max(1, gp_threads));
}

}  // namespace

// Letters of chunks [first, end), as the concatenation holds them.
static int64_t letters_of(const SeqData& subject, int32_t first, int32_t end) {
  if (first >= end) return 0;
  return subject.chunkstart[end - 1] + subject.chunksize[end - 1] - subject.chunkstart[first];
}

bool SubjectIndexFits(const SeqData& subject) { return subject.size <= (int64_t)UINT32_MAX; }

bool SubjectIndexFits(const SeqData& subject, int32_t first, int32_t end) {
  return letters_of(subject, first, end) <= (int64_t)UINT32_MAX;
}

SubjectIndex* BuildSubjectIndex(const SeqData& subject) {
  return BuildSubjectIndex(subject, 0, subject.nbchunks);
}

SubjectIndex* BuildSubjectIndex(const SeqData& subject, int32_t first, int32_t end) {
  SubjectIndex* index = new (std::nothrow) SubjectIndex();
  if (!index) fail_allocation("subject_index", "BuildSubjectIndex()");
  index->seeds = gp_seed_count;
  index->first_chunk = first;
  index->end_chunk = end;
  index->origin = first < end ? subject.chunkstart[first] : 0;
  index->total = letters_of(subject, first, end);
  const Range r{first, end, index->origin};
  // One seed after another, each on up to -P threads: the scratch of only
  // one seed's build is held at a time.
  const int32_t parts = build_parts(index->total);
  for (int32_t s = 0; s < gp_seed_count; ++s)
    build_seed(subject, r, index->total, s, parts, &index->seed[s]);
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    const size_t N = (size_t)1 << gp_seed_weight[s];
    const SubjectSeedIndex& x = index->seed[s];
    index->bytes += x.excluded.size() * sizeof(uint64_t) + (N + 1) * sizeof(uint32_t) +
                    ((size_t)x.first[N] + 1) * sizeof(uint32_t);
  }
  return index;
}

void FreeSubjectIndex(SubjectIndex* index) {
  if (!index) return;
  for (int32_t s = 0; s < index->seeds; ++s) {
    std::free(index->seed[s].first);
    std::free(index->seed[s].pos);
  }
  delete index;
}

// Windows of chunk j that a seed may index: at most one per letter a seed
// can key.
static int64_t chunk_windows(const SeqData& subject, int32_t j) {
  const uint8_t* x = subject.data + subject.chunkstart[j];
  return IndexableLetters(x, subject.chunksize[j], SeedMaskOf(x));
}

static size_t bytes_of_windows(int64_t windows, int64_t letters) {
  size_t bytes = sizeof(SubjectIndex), scratch = 0;
  const size_t parts = (size_t)build_parts(letters);
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    const int32_t weight = gp_seed_weight[s];
    const size_t N = (size_t)1 << weight;
    const int32_t lb = bucket_low_bits(weight);
    const size_t buckets = N >> lb;
    // Held: positions, key offsets, excluded-key bits.
    bytes += (size_t)windows * sizeof(uint32_t) + (N + 1) * sizeof(uint32_t) + N / 8;
    // While one seed is built: the positions' low key bits, the bucket
    // counts of each part, and per thread a bucket's tables and a copy of
    // the widest bucket (taken as twice an even share).
    scratch = std::max(scratch, (size_t)windows * sizeof(uint16_t) +
                                    (parts + 1) * (buckets + 1) * sizeof(uint32_t) +
                                    parts * (((size_t)1 << lb) + 2 * (size_t)windows / buckets +
                                             ((size_t)1 << 16)) * sizeof(uint32_t));
  }
  return bytes + scratch;
}

size_t SubjectSliceBytes(const SeqData& subject, int32_t first, int32_t end) {
  int64_t windows = 0;
  for (int32_t j = first; j < end; ++j) windows += chunk_windows(subject, j);
  return bytes_of_windows(windows, letters_of(subject, first, end));
}

std::vector<int32_t> SubjectSlices(const SeqData& subject, int64_t bytes) {
  std::vector<int32_t> cut{0};
  if (subject.nbchunks == 0) return cut;
  // Within the bytes even were every letter keyed: no need to count them.
  if (bytes > 0 && bytes_of_windows(subject.size, subject.size) <= (size_t)bytes) bytes = 0;
  int32_t first = 0;
  int64_t windows = 0;
  for (int32_t j = 0; j < subject.nbchunks; ++j) {
    const int64_t w = bytes > 0 ? chunk_windows(subject, j) : 0;
    // Chunk j joins the slice while the slice stays within both limits.
    if (j > first && ((bytes > 0 && bytes_of_windows(windows + w, letters_of(subject, first, j + 1)) >
                                         (size_t)bytes) ||
                      !SubjectIndexFits(subject, first, j + 1))) {
      cut.push_back(j);
      first = j;
      windows = 0;
    }
    windows += w;
  }
  cut.push_back(subject.nbchunks);
  return cut;
}
