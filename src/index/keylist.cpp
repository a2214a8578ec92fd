// Seed-key index of one stretch of letters: for every key, the sorted end
// positions of its occurrences, with low-complexity and over-represented
// keys left out.
//
// The index is built as a two-level sort: a streaming pass over the
// letters partitions the occurrences by the high bits of their keys, in
// start order, and each bucket is then sorted by the remaining bits with
// tables that stay in cache. Counting into one table of all 2^weight keys
// instead costs a cache miss per occurrence, twice.
#include "index/keylist.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/budget.h"
#include "core/fail.h"
#include "core/feature.h"
#include "index/keygather.h"
#include "index/radix.h"
#include "index/seeds.h"

namespace {

// Count of a key that is never stored (excluded word or trimmed key).
constexpr int32_t kDropped = -1;

// The care positions of a seed, in pattern order: true for '#', false for '@'.
struct SeedShape {
  bool hash[32];
  int32_t care = 0;
};

SeedShape seed_shape(int s) {
  SeedShape shape{};
  for (const char* c = gp_motif[s]; *c; ++c)
    // -p keeps weights (hence care counts) within KELP_MAX_SEED_WEIGHT.
    if ((*c == '#' || *c == '@') && shape.care < 32) shape.hash[shape.care++] = *c == '#';
  return shape;
}

// Calls mark(key) for the key of every word that holds base a or base b at
// each care position, in increasing key order (the smaller choice first at
// every position). A '@' position only reads the purine/pyrimidine bit, so
// when a and b share it the two choices give one key and are walked once:
// the walk then costs at most one step per distinct key.
template <class Mark>
void exclude_words(const SeedShape& shape, int32_t pos, uint32_t key, uint32_t a, uint32_t b,
                   const Mark& mark) {
  if (pos == shape.care) {
    mark(key);
    return;
  }
  if (shape.hash[pos]) {
    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
    exclude_words(shape, pos + 1, key * 4 + lo, a, b, mark);
    if (hi != lo) exclude_words(shape, pos + 1, key * 4 + hi, a, b, mark);
  } else {
    const uint32_t lo = std::min(a & 1, b & 1), hi = std::max(a & 1, b & 1);
    exclude_words(shape, pos + 1, key * 2 + lo, a, b, mark);
    if (hi != lo) exclude_words(shape, pos + 1, key * 2 + hi, a, b, mark);
  }
}

// Words of at most two distinct bases at the care positions of seed s.
template <class Mark>
void exclude_low_complexity(int s, const Mark& mark) {
  const int32_t weight = gp_seed_weight[s];
  const SeedShape shape = seed_shape(s);
  if (weight >= 12)
    for (uint32_t b = 0; b < 4; ++b) exclude_words(shape, 0, 0, b, b, mark);
  if (weight >= 16) {
    static const uint32_t kPairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto& p : kPairs) exclude_words(shape, 0, 0, p[0], p[1], mark);
  }
}

// Class of a count c: the smallest j >= 0 with c <= 2^(j+1) - 1.
int count_class(int32_t c) { return c <= 1 ? 0 : std::bit_width((uint32_t)c) - 1; }

// Keys above this count are trimmed; -1 when none is. h is the class
// histogram of all N keys, the excluded ones as seen 0 times. The cut
// removes the highest count classes whose keys, taken together, stay below
// (gp_trim + 1e-32) * sqrt(N) in number.
int64_t trim_limit(const int64_t h[32], size_t N) {
  const double Nd = (double)N;
  const double T = Nd * (1.0 - (gp_trim + 1e-32) / std::sqrt(Nd));
  int64_t running = 0;
  for (int j = 0; j < 32; ++j) {
    running += h[j];
    if ((double)running > T) return ((int64_t)1 << (j + 1)) - 1;
  }
  return -1;
}

}  // namespace

bool gv_key_pext = true;

namespace {

#if defined(__x86_64__)
// The gather in one instruction, where the processor has a fast one: every
// one with BMI2 but the first two Zen generations, which microcode it.
bool fast_pext() {
  static const bool fast = __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") &&
                           !__builtin_cpu_is("znver2");
  return fast;
}

template <class F>
__attribute__((target("bmi2"))) void for_each_key_pext(const uint8_t* seeded, int32_t L,
                                                       const SeedMask& mask, const KeyGather& g,
                                                       const F& f) {
  const int32_t span = g.span;
  uint64_t w = 0;
  int32_t run = 0;
  for (int32_t p = 0; p < L; ++p) {
    const uint8_t c = seeded[p];
    if (not_indexable[c] || mask(p)) {
      run = 0;
      continue;
    }
    w = (w << 2) | (uint64_t)nucleotide_value[c];
    if (++run < span) continue;
    f(p - span + 1, (uint32_t)_pext_u64(w, g.care));
  }
}
#endif

// Calls f(i, key) for every start i whose span is indexable, in start order.
template <class F>
void for_each_key(const uint8_t* seeded, int32_t L, const SeedMask& mask, int s, const KeyGather& g,
                  const F& f) {
  const int32_t span = g.span;
#if defined(__x86_64__)
  if (g.windowed && gv_key_pext && fast_pext()) {
    for_each_key_pext(seeded, L, mask, g, f);
    return;
  }
#endif
  if (!g.windowed) {
    const int32_t starts = L >= span ? L - span + 1 : 0;
    for (int32_t i = 0; i < starts; ++i) {
      uint32_t key;
      if (seed_key(s, seeded + i, &key) && !mask.any(i, span)) f(i, key);
    }
    return;
  }
  uint64_t w = 0;
  int32_t run = 0;
  for (int32_t p = 0; p < L; ++p) {
    const uint8_t c = seeded[p];
    if (not_indexable[c] || mask(p)) {
      run = 0;
      continue;
    }
    w = (w << 2) | (uint64_t)nucleotide_value[c];
    if (++run < span) continue;
    f(p - span + 1, gather_key(g, w));
  }
}

// Excluded keys of seed s, increasing. Each word set comes out sorted, so
// the sets are merged rather than sorted: a seed of 18 care positions
// excludes about a million keys.
std::vector<uint32_t> excluded_keys(int s) {
  std::vector<uint32_t> v;
  std::vector<size_t> runs{0};
  uint32_t last = 0;
  exclude_low_complexity(s, [&](uint32_t key) {
    if (v.size() > runs.back() && key < last) runs.push_back(v.size());
    v.push_back(key);
    last = key;
  });
  runs.push_back(v.size());
  for (size_t r = 2; r < runs.size(); ++r)
    std::inplace_merge(v.begin(), v.begin() + (ptrdiff_t)runs[r - 1], v.begin() + (ptrdiff_t)runs[r]);
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The occurrences of one seed partitioned by the high bits of their keys,
// each held as the key's bits below the bucket number << 32 | its end.
// Within a bucket the occurrences keep start order.
struct Partition {
  int32_t low_bits = 0;          // key bits below the bucket number
  std::vector<int64_t> begin;    // buckets + 1 offsets
  uint64_t* item = nullptr;      // valid + 1 slots, by bucket
  int64_t valid = 0;             // starts with an indexable span
};

// The scatter writes one stream per bucket and slows down past about a
// thousand of them; a bucket's items and its count table should stay in
// the second-level cache, so about 32K to 64K items a bucket, and at most
// 2^16 groups.
int32_t bucket_bits(int32_t group_bits, int32_t L) {
  const int32_t by_size = std::clamp((int32_t)std::bit_width((uint32_t)std::max(L, 1)) - 16, 0, 11);
  return std::min(group_bits, std::max(by_size, group_bits - 16));
}

void partition(const uint8_t* letters, int32_t L, int s, int32_t bucket_bits, Partition* pt) {
  const int32_t weight = gp_seed_weight[s];
  const int32_t lb = weight - bucket_bits;
  pt->low_bits = lb;
  const size_t buckets = (size_t)1 << bucket_bits;
  const KeyGather g = key_gather(s);
  const SeedMask mask = SeedMaskOf(letters);
  std::vector<int64_t>& begin = pt->begin;
  begin.assign(buckets + 1, 0);
  int64_t* const cnt = begin.data() + 1;
  for_each_key(letters, L, mask, s, g, [cnt, lb](int32_t, uint32_t key) { ++cnt[(uint64_t)key >> lb]; });
  for (size_t b = 0; b < buckets; ++b) begin[b + 1] += begin[b];
  pt->valid = begin[buckets];
  // Huge pages where the system gives them: the scatter below writes to
  // one place per bucket, hundreds of pages at once.
  pt->item = static_cast<uint64_t*>(xmalloc_random_access(((size_t)pt->valid + 1) * sizeof(uint64_t),
                                                          "listcompress", "CreateKeyList()"));
  std::vector<int64_t> cursor(begin.begin(), begin.end() - 1);
  uint64_t* const item = pt->item;
  int64_t* const cur = cursor.data();
  const int32_t span = g.span;
  const uint64_t low_mask = ((uint64_t)1 << lb) - 1;
  for_each_key(letters, L, mask, s, g, [=](int32_t i, uint32_t key) {
    item[cur[(uint64_t)key >> lb]++] = (key & low_mask) << 32 | (uint32_t)(i + span);
  });
}

// An item whose key is excluded, once its bucket has been counted.
constexpr uint32_t kExcludedEnd = UINT32_MAX;
// A group's count while it holds an excluded key (the sign bit).
constexpr uint32_t kMayExclude = 0x80000000u;

// Takes out the keys counted more than cut_count times, in place; returns
// how many went. Without `low` every group is one key.
template <class Low>
uint32_t trim_index(int32_t* first, size_t groups, int32_t* list, Low* low, int64_t cut_count) {
  uint32_t removed = 0;
  int64_t o = 0;
  for (size_t g = 0; g < groups; ++g) {
    const int64_t from = first[g], to = first[g + 1];
    first[g] = (int32_t)o;
    for (int64_t e = from; e < to;) {
      int64_t r = to;
      if (low)
        for (r = e + 1; r < to && low[r] == low[e];) ++r;
      if (r - e > cut_count) {
        removed += 1;
      } else {
        for (; e < r; ++e, ++o) {
          list[o] = list[e];
          if (low) low[o] = low[e];
        }
      }
      e = r;
    }
  }
  first[groups] = (int32_t)o;
  return removed;
}

// The most repeated keys met while an index is written: every key seen at
// least 2^bits times, where bits rises as the record fills. The keys a trim
// removes are the most repeated, fewer than (gp_trim + 1e-32) * sqrt(N): when
// the cut lies at or above the record's bound, the record holds them all,
// and they are taken out without a pass over every group.
struct Repeats {
  struct Run {
    int64_t at;      // first place in the list
    int32_t count;
    uint32_t group;
  };
  static constexpr size_t kMost = 4096;
  std::vector<Run> runs;
  int32_t bits = 1;
  int32_t bound() const { return (int32_t)1 << bits; }
  void add(int64_t at, int32_t count, uint32_t group) {
    runs.push_back({at, count, group});
    if (runs.size() <= kMost) return;
    while (runs.size() > kMost / 2 && bits < 31) {
      bits += 1;
      std::erase_if(runs, [this](const Run& r) { return r.count < bound(); });
    }
  }
};

// Takes the recorded keys counted more than cut_count times out of the
// index: the stretches between them move down, the offsets after each by
// what went before. Returns how many keys went.
template <class Low>
uint32_t trim_repeats(const Repeats& rep, int32_t* first, size_t groups, int32_t* list, Low* low,
                      int64_t cut_count) {
  uint32_t removed = 0;
  int64_t gone = 0, from = 0;  // occurrences removed so far; start of the stretch kept
  size_t g = 0;                // next group whose offset is not yet moved
  const auto keep_to = [&](int64_t to, size_t to_g) {
    for (; g < to_g; ++g) first[g] -= (int32_t)gone;
    if (gone > 0 && to > from) {
      std::memmove(list + from - gone, list + from, (size_t)(to - from) * sizeof(int32_t));
      if (low) std::memmove(low + from - gone, low + from, (size_t)(to - from) * sizeof(Low));
    }
  };
  for (const Repeats::Run& r : rep.runs) {
    if (r.count <= cut_count) continue;
    keep_to(r.at, (size_t)r.group + 1);
    from = r.at + r.count;
    gone += r.count;
    removed += 1;
  }
  keep_to(first[groups], groups + 1);
  return removed;
}

// The index of seed s in the form of `shift` (0: dense, a group per key):
// first, the list and, when shift > 0, the keys' low `shift` bits in `low`
// (allocated by the caller for every indexable start). Each bucket of the
// partition is counted by group, ordered by its low bits and then by group
// (both stable, so the ends of one key stay increasing), each item going
// straight to its final place; the list takes the partition's own memory,
// whose bucket b is read out before the list reaches it.
template <class Low>
uint32_t build_index(const uint8_t* letters, int32_t L, int s, int32_t shift, int32_t** first_out,
                     int32_t** list_out, Low* low, int64_t* total_out) {
  const int32_t weight = gp_seed_weight[s];
  const int32_t group_bits = weight - shift;
  const size_t groups = (size_t)1 << group_bits;
  int32_t* const first = static_cast<int32_t*>(
      xmalloc_random_access((groups + 1) * sizeof(int32_t), "first", "CreateKeyList()"));
  Partition pt;
  partition(letters, L, s, bucket_bits(group_bits, L), &pt);
  const std::vector<uint32_t> excluded = excluded_keys(s);
  const int32_t lb = pt.low_bits;
  const int32_t gb = lb - shift;  // group bits within a bucket
  const size_t slice = (size_t)1 << gb;
  const size_t buckets = pt.begin.size() - 1;
  const uint32_t low_mask = ((uint32_t)1 << shift) - 1;
  int64_t widest = 0;
  for (size_t b = 0; b < buckets; ++b) widest = std::max(widest, pt.begin[b + 1] - pt.begin[b]);

  std::vector<uint32_t> count(slice, 0);  // per group: count, then cursor
  std::vector<int32_t> low_count((size_t)4 << shift);
  std::vector<uint64_t> buf((size_t)widest);
  std::vector<uint32_t> sorted_key(low ? (size_t)widest : 0);
  // Four histograms in turn, so that runs of keys in one class do not wait
  // on each other's increments.
  int64_t h4[4][32] = {};
  // Grouped: the keys seen at least 2^j times (j >= 1).
  int64_t at_least[33] = {};
  Repeats repeats;
  int32_t most = 0;
  uint64_t* const item = pt.item;
  char* const list_bytes = reinterpret_cast<char*>(item);  // the list, written over read items
  const uint32_t* x = excluded.data();
  const uint32_t* const x_end = x + excluded.size();
  int64_t o = 0;  // next stored occurrence
  for (size_t b = 0; b < buckets; ++b) {
    const int64_t from = pt.begin[b], to = pt.begin[b + 1];
    const uint32_t base = (uint32_t)((uint64_t)b << lb);
    // The groups of this bucket's excluded keys are marked: only their items
    // are looked up in the list.
    const uint32_t* const xb = x;
    while (x < x_end && ((uint64_t)*x >> lb) == b) count[(*x++ - base) >> shift] |= kMayExclude;
    const uint32_t* const xe = x;
    int64_t dropped = 0;
    for (int64_t i = from; i < to; ++i) {
      const uint64_t v = item[i];
      const uint32_t k = (uint32_t)(v >> 32);
      const uint32_t c = count[k >> shift];
      if ((c & kMayExclude) && std::binary_search(xb, xe, base | k)) {
        item[i] = v | kExcludedEnd;
        dropped += 1;
        continue;
      }
      count[k >> shift] = c + 1;
      if (low) low_count[((size_t)(i & 3) << shift) | (k & low_mask)] += 1;
    }
    const int64_t kept = to - from - dropped;
    // The list of this bucket may overlap its own items only for the first
    // buckets (4 bytes an entry over 8): there they are copied out first.
    const uint64_t* src = item + from;
    int64_t src_n = to - from;
    if (low) {
      // Ordered by the low bits into buf.
      int32_t run = 0;
      for (uint32_t l = 0; l <= low_mask; ++l) {
        const int32_t c = low_count[l] + low_count[(1u << shift) + l] + low_count[(2u << shift) + l] +
                          low_count[(3u << shift) + l];
        low_count[l] = run;
        run += c;
      }
      if (shift == 1) {
        // Two cursors in registers: through memory, each item would wait
        // on the last increment of its cursor, half the time its own.
        int64_t c0 = low_count[0], c1 = low_count[1];
        for (int64_t i = from; i < to; ++i) {
          const uint64_t v = item[i];
          if ((uint32_t)v == kExcludedEnd) continue;
          const bool one = (v >> 32) & 1;
          buf[(size_t)(one ? c1 : c0)] = v;
          c0 += !one;
          c1 += one;
        }
      } else {
        for (int64_t i = from; i < to; ++i) {
          const uint64_t v = item[i];
          if ((uint32_t)v == kExcludedEnd) continue;
          buf[(size_t)low_count[(uint32_t)(v >> 32) & low_mask]++] = v;
        }
      }
      std::fill(low_count.begin(), low_count.end(), 0);
      src = buf.data();
      src_n = kept;
    } else if (o + kept > 2 * from) {
      int64_t m = 0;
      for (int64_t i = from; i < to; ++i) {
        buf[(size_t)m] = item[i];
        m += (uint32_t)item[i] != kExcludedEnd;
      }
      src = buf.data();
      src_n = kept;
    }
    // Offsets of the groups; the counts become cursors.
    int32_t* const f = first + ((size_t)b << gb);
    uint32_t run = 0;
    for (size_t g = 0; g < slice; ++g) {
      const uint32_t c = count[g] & ~kMayExclude;
      f[g] = (int32_t)(o + run);
      count[g] = run;
      run += c;
      if (!low) {
        // A dense group is one key: its count is the key's.
        h4[g & 3][count_class((int32_t)c)] += 1;
        most = std::max(most, (int32_t)c);
        if ((int32_t)c >= repeats.bound())
          repeats.add(o + run - c, (int32_t)c, (uint32_t)(((size_t)b << gb) + g));
      }
    }
    for (int64_t i = 0; i < src_n; ++i) {
      const uint64_t v = src[i];
      if (!low && (uint32_t)v == kExcludedEnd) continue;
      const uint32_t k = (uint32_t)(v >> 32);
      const uint32_t at = count[k >> shift]++;
      const int32_t end = (int32_t)(uint32_t)v;
      std::memcpy(list_bytes + ((size_t)(o + at) * sizeof(int32_t)), &end, sizeof(int32_t));
      if (low) {
        low[o + at] = (Low)(k & low_mask);
        sorted_key[at] = k;
      }
    }
    if (low && kept > 0) {
      // Runs of one key: item t of a run (from 0) shows that its key is
      // seen at least t + 1 times, so the keys seen at least 2^j times are
      // the items with t = 2^j - 1. Counted without a branch for the common
      // counts, where the runs are too irregular to predict.
      uint32_t t = 0, longest = 0;
      int64_t twice = 0, four = 0;
      int64_t recorded = -1;  // a run is recorded once, though the bound may rise within it
      for (int64_t p = 1; p < kept; ++p) {
        // (t + 1) or 0, as a mask: a branch here would miss often.
        t = (t + 1) & (0u - (uint32_t)(sorted_key[(size_t)p] == sorted_key[(size_t)p - 1]));
        twice += t == 1;
        four += t == 3;
        if (t >= 7 && (t & (t + 1)) == 0) at_least[std::bit_width(t)] += 1;
        if ((int32_t)t + 1 == repeats.bound() && p - (int64_t)t != recorded) {
          // Its whole run, counted once it reaches the bound.
          const int64_t start = p - t;
          recorded = start;
          int64_t e = p + 1;
          while (e < kept && sorted_key[(size_t)e] == sorted_key[(size_t)start]) ++e;
          repeats.add(o + start, (int32_t)(e - start),
                      (uint32_t)(((size_t)b << gb) + (sorted_key[(size_t)start] >> shift)));
        }
        longest = std::max(longest, t);
      }
      at_least[1] += twice;
      at_least[2] += four;
      most = std::max(most, (int32_t)longest + 1);
    }
    std::fill(count.begin(), count.end(), 0);
    o += kept;
  }
  first[groups] = (int32_t)o;
  int64_t h[32] = {};
  for (int j = 0; j < 32; ++j) h[j] = h4[0][j] + h4[1][j] + h4[2][j] + h4[3][j];
  if (low) {
    // Class j holds the keys seen 2^j to 2^(j+1) - 1 times; class 0 every
    // key seen less than twice.
    at_least[0] = (int64_t)1 << weight;
    for (int j = 0; j < 32; ++j) h[j] = at_least[j] - at_least[j + 1];
  }
  int32_t* list = reinterpret_cast<int32_t*>(item);
  const int64_t cut_count = trim_limit(h, (size_t)1 << weight);
  uint32_t removed = 0;
  if (cut_count >= 0 && most > cut_count)
    removed = cut_count + 1 >= repeats.bound() ? trim_repeats(repeats, first, groups, list, low, cut_count)
                                               : trim_index(first, groups, list, low, cut_count);
  const int64_t total = first[groups];
  // The spare room goes back: the list keeps its entries and a last slot.
  void* p = std::realloc(item, ((size_t)total + 1) * sizeof(int32_t));
  *first_out = first;
  *list_out = p ? static_cast<int32_t*>(p) : list;
  *total_out = total;
  return removed;
}

// The low bits of a grouped index, as wide as its shift needs.
template <class Low>
Low* build_grouped(const uint8_t* letters, int32_t L, int s, int32_t shift, SeedIndex* out,
                   uint32_t* removed) {
  const int64_t starts = L >= gp_seed_span[s] ? (int64_t)L - gp_seed_span[s] + 1 : 0;
  Low* low = static_cast<Low*>(xmalloc(((size_t)starts + 1) * sizeof(Low), "low", "CreateKeyList()"));
  int64_t total = 0;
  *removed = build_index(letters, L, s, shift, &out->first, &out->list, low, &total);
  void* shrunk = std::realloc(low, ((size_t)total + 1) * sizeof(Low));
  return shrunk ? static_cast<Low*>(shrunk) : low;
}

}  // namespace

int CreateKeyList(const uint8_t* letters, int32_t L, int s, int32_t** first_out, size_t* first_size,
                  int32_t** listcompress_out, size_t* listcompress_size, Feature* f) {
  int64_t total = 0;
  const uint32_t removed =
      build_index<KeyLow>(letters, L, s, 0, first_out, listcompress_out, nullptr, &total);
  if (f) f->keys_removed += removed;
  *first_size = 4 * (((size_t)1 << gp_seed_weight[s]) + 1);
  *listcompress_size = 4 * ((size_t)total + 1);
  return 0;
}

std::vector<uint64_t> ExcludedKeyBits(int s) {
  const size_t N = (size_t)1 << gp_seed_weight[s];
  std::vector<uint64_t> bits((N + 63) / 64, 0);
  exclude_low_complexity(s, [&bits](uint32_t key) { bits[key >> 6] |= (uint64_t)1 << (key & 63); });
  return bits;
}

uint32_t CreateSparseKeyList(const uint8_t* letters, int32_t L, int s,
                             const std::vector<uint64_t>& excluded, SparseKeyList* out) {
  const int32_t weight = gp_seed_weight[s];
  const int32_t span = gp_seed_span[s];
  const size_t N = (size_t)1 << weight;
  out->keys.clear();
  out->begin.clear();
  out->q.clear();

  // (key, end) pairs in start order, then grouped by key: a stable sort
  // keeps the ends of one key increasing.
  std::vector<uint64_t> pairs, tmp;
  const int32_t starts = L >= span ? L - span + 1 : 0;
  pairs.reserve((size_t)starts);
  const uint8_t* const seeded = letters;
  const SeedMask mask = SeedMaskOf(letters);
  for (int32_t i = 0; i < starts; ++i) {
    uint32_t key;
    if (!seed_key(s, seeded + i, &key) || mask.any(i, span) || key_excluded(excluded, key)) continue;
    pairs.push_back((uint64_t)key << 32 | (uint32_t)(i + span));
  }
  radix_sort_field(pairs, tmp, 32, weight);

  // Counts per key and their class histogram over all N keys.
  int64_t h[32] = {};
  h[0] = (int64_t)N;
  int32_t most = 0;
  for (size_t a = 0; a < pairs.size();) {
    size_t b = a + 1;
    while (b < pairs.size() && pairs[b] >> 32 == pairs[a] >> 32) ++b;
    const int32_t c = (int32_t)(b - a);
    if (c >= 2) {
      h[0] -= 1;
      h[count_class(c)] += 1;
    }
    most = std::max(most, c);
    a = b;
  }
  const int64_t cut_count = trim_limit(h, N);
  const bool trims = cut_count >= 0 && most > cut_count;

  uint32_t removed = 0;
  out->q.reserve(pairs.size());
  for (size_t a = 0; a < pairs.size();) {
    size_t b = a + 1;
    while (b < pairs.size() && pairs[b] >> 32 == pairs[a] >> 32) ++b;
    if (trims && (int64_t)(b - a) > cut_count) {
      removed += 1;
    } else {
      out->keys.push_back((uint32_t)(pairs[a] >> 32));
      out->begin.push_back((uint32_t)out->q.size());
      for (size_t i = a; i < b; ++i) out->q.push_back((int32_t)(uint32_t)pairs[i]);
    }
    a = b;
  }
  out->begin.push_back((uint32_t)out->q.size());
  return removed;
}

static_assert(KELP_MAX_SEED_WEIGHT - 22 <= 16, "a shift must fit KeyLowWide");

int32_t KeyListShift(int s, int32_t L) {
  // Dense up to 2^22 keys (16 MiB of offsets); above, about one group per
  // two letters, so that a lookup walks one or two occurrences.
  const int32_t weight = gp_seed_weight[s];
  const int32_t groups = std::max<int32_t>(22, std::bit_width((uint32_t)std::max<int32_t>(L, 1)) - 1);
  return weight > groups ? weight - groups : 0;
}

namespace {

// A scan looks up every position's key in `first`, at random: when most
// groups are empty (a short stretch, a heavy seed), a bit per group, small
// enough to stay in cache, spares the memory traffic of the empty ones.
// Below two groups per stored occurrence it would spare too few.
uint64_t* occupied_groups(const int32_t* first, int32_t weight, int32_t shift) {
  const size_t groups = (size_t)1 << (weight - shift);
  if ((size_t)first[groups] * 2 > groups) return nullptr;
  const size_t words = (groups + 63) / 64;
  uint64_t* bits = static_cast<uint64_t*>(xcalloc(words, sizeof(uint64_t), "occupied", "CreateKeyList()"));
  for (size_t g = 0; g < groups; ++g)
    if (first[g] < first[g + 1]) bits[g >> 6] |= (uint64_t)1 << (g & 63);
  return bits;
}

uint32_t build_seed(const uint8_t* letters, int32_t L, int s, SeedIndex* out) {
  *out = SeedIndex();
  out->shift = KeyListShift(s, L);
  uint32_t removed = 0;
  if (out->shift > 8) {
    out->low_wide = build_grouped<KeyLowWide>(letters, L, s, out->shift, out, &removed);
  } else if (out->shift > 0) {
    out->low = build_grouped<KeyLow>(letters, L, s, out->shift, out, &removed);
  } else {
    int64_t total = 0;
    removed = build_index<KeyLow>(letters, L, s, 0, &out->first, &out->list, nullptr, &total);
  }
  out->occupied = occupied_groups(out->first, gp_seed_weight[s], out->shift);
  return removed;
}

}  // namespace

void CreateSeedIndexes(const uint8_t* letters, int32_t L, int32_t threads, SeedIndex* out,
                       Feature* f) {
  const int32_t seeds = gp_seed_count;
  std::vector<uint32_t> removed((size_t)std::max(seeds, 1), 0);
  // Each seed is taken by one thread, which alone writes its entries; the
  // joins order those writes before the sum below, so relaxed is enough.
  std::atomic<int32_t> next{0};
  const auto work = [&] {
    for (int32_t s; (s = next.fetch_add(1, std::memory_order_relaxed)) < seeds;)
      removed[(size_t)s] = build_seed(letters, L, s, &out[s]);
  };
  BudgetRun(std::min(threads, seeds), [&](int64_t) { work(); });
  // Summed in seed order, as the seeds built one after another would.
  for (int32_t s = 0; s < seeds; ++s)
    if (f) f->keys_removed += removed[(size_t)s];
}

void CreateSeedIndex(const uint8_t* letters, int32_t L, int s, SeedIndex* out, Feature* f) {
  const uint32_t removed = build_seed(letters, L, s, out);
  if (f) f->keys_removed += removed;
}

void FreeSeedIndex(SeedIndex* index) {
  std::free(index->first);
  std::free(index->list);
  std::free(index->low);
  std::free(index->low_wide);
  std::free(index->occupied);
  *index = SeedIndex();
}

void FreeSeedIndexes(SeedIndex* index) {
  for (int32_t s = 0; s < gp_seed_count; ++s) FreeSeedIndex(&index[s]);
}
