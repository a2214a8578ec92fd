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
// each care position. A '@' position only reads the purine/pyrimidine bit,
// so when a and b share it the two choices give one key and are walked
// once: the walk then costs at most one step per distinct key.
template <class Mark>
void exclude_words(const SeedShape& shape, int32_t pos, uint32_t key, uint32_t a, uint32_t b,
                   const Mark& mark) {
  if (pos == shape.care) {
    mark(key);
    return;
  }
  if (shape.hash[pos]) {
    exclude_words(shape, pos + 1, key * 4 + a, a, b, mark);
    if (b != a) exclude_words(shape, pos + 1, key * 4 + b, a, b, mark);
  } else {
    exclude_words(shape, pos + 1, key * 2 + (a & 1), a, b, mark);
    if ((b & 1) != (a & 1)) exclude_words(shape, pos + 1, key * 2 + (b & 1), a, b, mark);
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

// Excluded keys of seed s, increasing.
std::vector<uint32_t> excluded_keys(int s) {
  std::vector<uint32_t> v;
  exclude_low_complexity(s, [&v](uint32_t key) { v.push_back(key); });
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The occurrences of one seed partitioned by the high bits of their keys
// into buckets small enough that a count table over a bucket's keys stays
// in cache. Within a bucket the occurrences keep start order.
struct Partition {
  int32_t weight = 0;
  int32_t low_bits = 0;              // key bits below the bucket number
  std::vector<int64_t> begin;        // buckets + 1 offsets
  int32_t* end = nullptr;            // occurrence ends, by bucket
  uint16_t* key_low = nullptr;       // their keys' low_bits bits
  int64_t valid = 0;                 // starts with an indexable span
};

// Buckets of 2^14 keys (a 64 KiB count table) while that makes at most
// 4096 of them; heavier seeds take up to 2^16 keys a bucket instead.
int32_t bucket_low_bits(int32_t weight) {
  return weight <= 14 ? weight : std::min(16, std::max(14, weight - 12));
}

void partition(const uint8_t* letters, int32_t L, int s, Partition* pt) {
  const int32_t weight = gp_seed_weight[s];
  pt->weight = weight;
  pt->low_bits = bucket_low_bits(weight);
  const int32_t lb = pt->low_bits;
  const size_t buckets = (size_t)1 << (weight - lb);
  const KeyGather g = key_gather(s);
  const uint8_t* const seeded = letters;
  const SeedMask mask = SeedMaskOf(letters);
  std::vector<int64_t>& begin = pt->begin;
  begin.assign(buckets + 1, 0);
  int64_t* const cnt = begin.data() + 1;
  for_each_key(seeded, L, mask, s, g, [cnt, lb](int32_t, uint32_t key) { ++cnt[key >> lb]; });
  for (size_t b = 0; b < buckets; ++b) begin[b + 1] += begin[b];
  pt->valid = begin[buckets];
  // Huge pages where the system gives them: the scatter below writes to
  // one place per bucket, thousands of pages at once.
  pt->end = static_cast<int32_t*>(xmalloc_random_access(((size_t)pt->valid + 1) * sizeof(int32_t),
                                                        "listcompress", "CreateKeyList()"));
  pt->key_low = static_cast<uint16_t*>(xmalloc_random_access(
      ((size_t)pt->valid + 1) * sizeof(uint16_t), "list", "CreateKeyList()"));
  std::vector<int64_t> cursor(begin.begin(), begin.end() - 1);
  int32_t* const end = pt->end;
  uint16_t* const key_low = pt->key_low;
  int64_t* const cur = cursor.data();
  const int32_t span = g.span;
  const uint32_t low_mask = ((uint32_t)1 << lb) - 1;
  for_each_key(seeded, L, mask, s, g, [=](int32_t i, uint32_t key) {
    const int64_t o = cur[key >> lb]++;
    end[o] = i + span;
    key_low[o] = (uint16_t)(key & low_mask);
  });
}

// Count of an excluded key while its bucket is counted: fewer than 2^31
// increments never bring it up to 0.
constexpr int32_t kExcludedCount = INT32_MIN;

// Counts the keys of bucket b into table, which the caller has zeroed; the
// excluded keys of the bucket, from the cursor *x into the increasing
// excluded list, end as kDropped.
void count_bucket(const Partition& pt, size_t b, const std::vector<uint32_t>& excluded, size_t* x,
                  int32_t* table) {
  const int32_t lb = pt.low_bits;
  const uint32_t low_mask = ((uint32_t)1 << lb) - 1;
  const size_t from = *x;
  while (*x < excluded.size() && (excluded[*x] >> lb) == b)
    table[excluded[(*x)++] & low_mask] = kExcludedCount;
  const uint16_t* const kl = pt.key_low;
  for (int64_t o = pt.begin[b]; o < pt.begin[b + 1]; ++o) table[kl[o]] += 1;
  for (size_t e = from; e < *x; ++e) table[excluded[e] & low_mask] = kDropped;
}

// Adds the counts of one bucket's keys to the class histogram (a key
// with count c >= 2 leaves class 0 for its own) and to the highest count;
// returns the occurrences they hold.
int64_t class_counts(const int32_t* table, size_t n, int64_t h[32], int32_t* most) {
  int64_t stored = 0;
  for (size_t k = 0; k < n; ++k) {
    const int32_t c = table[k];
    if (c <= 0) continue;
    stored += c;
    if (c > *most) *most = c;
    if (c >= 2) {
      h[0] -= 1;
      h[count_class(c)] += 1;
    }
  }
  return stored;
}

// The dense form: first[k] for every key k, the kept ends in key order at
// the head of pt->end; returns the number of trimmed keys. The counts of
// the first pass wait in `first` for the second, which turns each
// bucket's counts into offsets.
uint32_t sort_dense(Partition* pt, int s, int32_t* first, int64_t* total_out) {
  const int32_t lb = pt->low_bits;
  const size_t buckets = pt->begin.size() - 1;
  const size_t slice = (size_t)1 << lb;
  const std::vector<uint32_t> excluded = excluded_keys(s);
  int64_t h[32] = {};
  h[0] = (int64_t)1 << pt->weight;
  int32_t most = 0;
  int64_t total = 0;
  int64_t widest = 0;
  size_t x = 0;
  for (size_t b = 0; b < buckets; ++b) {
    int32_t* const t = first + (b << lb);
    std::fill(t, t + slice, 0);
    count_bucket(*pt, b, excluded, &x, t);
    total += class_counts(t, slice, h, &most);
    widest = std::max(widest, pt->begin[b + 1] - pt->begin[b]);
  }
  const int64_t cut_count = trim_limit(h, (size_t)1 << pt->weight);
  const bool trims = cut_count >= 0 && most > cut_count;

  uint32_t removed = 0;
  std::vector<int32_t> table(slice);
  std::vector<int32_t> sorted((size_t)widest);
  int64_t o = 0;
  for (size_t b = 0; b < buckets; ++b) {
    // Counts become cursors into `sorted`; kDropped marks keys not stored.
    int32_t* const t = first + (b << lb);
    const int64_t o_bucket = o;
    int32_t local = 0;
    for (size_t k = 0; k < slice; ++k) {
      int32_t c = t[k];
      if (trims && c > cut_count) {
        removed += 1;
        total -= c;
        c = kDropped;
      }
      t[k] = (int32_t)o;
      if (c > 0) {
        table[k] = local;
        local += c;
        o += c;
      } else {
        table[k] = kDropped;
      }
    }
    for (int64_t e = pt->begin[b]; e < pt->begin[b + 1]; ++e) {
      const uint16_t kl = pt->key_low[e];
      const int32_t at = table[kl];
      if (at < 0) continue;
      sorted[(size_t)at] = pt->end[e];
      table[kl] = at + 1;
    }
    // The kept ends of this bucket go below its own area, which the
    // buckets before it have left behind: o_bucket <= begin[b].
    if (local > 0) std::memcpy(pt->end + o_bucket, sorted.data(), (size_t)local * sizeof(int32_t));
  }
  *total_out = total;
  return removed;
}

// Gives back the partition's spare room: the index keeps only the stored
// ends and their spare last slot.
int32_t* shrink_ends(Partition* pt, int64_t total) {
  std::free(pt->key_low);
  pt->key_low = nullptr;
  void* p = std::realloc(pt->end, ((size_t)total + 1) * sizeof(int32_t));
  int32_t* end = p ? static_cast<int32_t*>(p) : pt->end;
  pt->end = nullptr;
  return end;
}

uint32_t build_dense(const uint8_t* letters, int32_t L, int s, int32_t** first_out,
                     int32_t** list_out, int64_t* total_out) {
  const size_t N = (size_t)1 << gp_seed_weight[s];
  int32_t* first =
      static_cast<int32_t*>(xmalloc_random_access((N + 1) * sizeof(int32_t), "first", "CreateKeyList()"));
  Partition pt;
  partition(letters, L, s, &pt);
  int64_t total = 0;
  const uint32_t removed = sort_dense(&pt, s, first, &total);
  first[N] = (int32_t)total;
  *first_out = first;
  *list_out = shrink_ends(&pt, total);
  *total_out = total;
  return removed;
}

// Sorts bucket b of the partition by key, stably (the ends of one key stay
// in increasing order), into v as key low bits << 32 | end.
void sort_bucket(const Partition& pt, size_t b, std::vector<uint64_t>* v_io,
                 std::vector<uint64_t>* tmp_io) {
  std::vector<uint64_t>& v = *v_io;
  std::vector<uint64_t>& tmp = *tmp_io;
  const int64_t from = pt.begin[b];
  const size_t n = (size_t)(pt.begin[b + 1] - from);
  const int32_t* const end = pt.end + from;
  const uint16_t* const kl = pt.key_low + from;
  for (size_t i = 0; i < n; ++i) v[i] = (uint64_t)kl[i] << 32 | (uint32_t)end[i];
  if (n < 2) return;
  const int passes = (pt.low_bits + 7) / 8;
  size_t count[256];
  for (int pass = 0; pass < passes; ++pass) {
    const int sh = 32 + 8 * pass;
    std::fill(count, count + 256, 0);
    for (size_t i = 0; i < n; ++i) ++count[(v[i] >> sh) & 255];
    size_t o = 0;
    for (size_t d = 0; d < 256; ++d) {
      const size_t c = count[d];
      count[d] = o;
      o += c;
    }
    for (size_t i = 0; i < n; ++i) tmp[count[(v[i] >> sh) & 255]++] = v[i];
    v.swap(tmp);
  }
}

// Takes out the runs of the keys counted more than cut_count times from the
// grouped arrays, in place; returns how many keys went.
uint32_t trim_grouped(int32_t* first, size_t groups, int32_t* end, KeyLow* low, int64_t cut_count) {
  uint32_t removed = 0;
  int64_t o = 0;
  for (size_t g = 0; g < groups; ++g) {
    const int64_t from = first[g], to = first[g + 1];
    first[g] = (int32_t)o;
    for (int64_t e = from; e < to;) {
      int64_t r = e + 1;
      while (r < to && low[r] == low[e]) ++r;
      if (r - e > cut_count) {
        removed += 1;
      } else {
        for (; e < r; ++e, ++o) {
          end[o] = end[e];
          low[o] = low[e];
        }
      }
      e = r;
    }
  }
  first[groups] = (int32_t)o;
  return removed;
}

// One pass over the sorted buckets writes the grouped index and counts the
// runs for trimming; the rare trim then takes its keys out afterwards.
uint32_t build_grouped(const uint8_t* letters, int32_t L, int s, int32_t shift,
                       int32_t** first_out, int32_t** list_out, KeyLow** low_out) {
  const int32_t weight = gp_seed_weight[s];
  const size_t groups = (size_t)1 << (weight - shift);
  int32_t* first =
      static_cast<int32_t*>(xmalloc_random_access((groups + 1) * sizeof(int32_t), "first", "CreateKeyList()"));
  Partition pt;
  partition(letters, L, s, &pt);
  const std::vector<uint32_t> excluded = excluded_keys(s);
  KeyLow* low = static_cast<KeyLow*>(
      xmalloc(((size_t)pt.valid + 1) * sizeof(KeyLow), "low", "CreateKeyList()"));

  const size_t buckets = pt.begin.size() - 1;
  int64_t widest = 0;
  for (size_t b = 0; b < buckets; ++b) widest = std::max(widest, pt.begin[b + 1] - pt.begin[b]);
  std::vector<uint64_t> v((size_t)widest), tmp((size_t)widest);
  int64_t h[32] = {};
  h[0] = (int64_t)1 << weight;
  int32_t most = 0;
  const uint32_t low_mask = ((uint32_t)1 << shift) - 1;
  const uint32_t* x = excluded.data();
  const uint32_t* const x_end = x + excluded.size();
  int32_t* const end = pt.end;
  int64_t o = 0;  // next stored occurrence: never past the bucket being read
  size_t g = 0;   // next group without its offset
  for (size_t b = 0; b < buckets; ++b) {
    const size_t n = (size_t)(pt.begin[b + 1] - pt.begin[b]);
    if (n == 0) continue;
    sort_bucket(pt, b, &v, &tmp);
    const uint32_t base = (uint32_t)(b << pt.low_bits);
    for (size_t e = 0; e < n;) {
      const uint32_t k = (uint32_t)(v[e] >> 32);
      size_t r = e + 1;
      while (r < n && (uint32_t)(v[r] >> 32) == k) ++r;
      const uint32_t key = base | k;
      while (x < x_end && *x < key) ++x;
      if (x == x_end || *x != key) {
        const int32_t count = (int32_t)(r - e);
        most = std::max(most, count);
        if (count >= 2) {
          h[0] -= 1;
          h[count_class(count)] += 1;
        }
        for (const size_t to_g = key >> shift; g <= to_g; ++g) first[g] = (int32_t)o;
        const KeyLow kk = (KeyLow)(key & low_mask);
        for (size_t i = e; i < r; ++i, ++o) {
          end[o] = (int32_t)(uint32_t)v[i];
          low[o] = kk;
        }
      }
      e = r;
    }
  }
  for (; g <= groups; ++g) first[g] = (int32_t)o;
  const int64_t cut_count = trim_limit(h, (size_t)1 << weight);
  const uint32_t removed =
      cut_count >= 0 && most > cut_count ? trim_grouped(first, groups, end, low, cut_count) : 0;
  const int64_t kept = first[groups];
  void* shrunk = std::realloc(low, ((size_t)kept + 1) * sizeof(KeyLow));
  *first_out = first;
  *list_out = shrink_ends(&pt, kept);
  *low_out = shrunk ? static_cast<KeyLow*>(shrunk) : low;
  return removed;
}

}  // namespace

int CreateKeyList(const uint8_t* letters, int32_t L, int s, int32_t** first_out, size_t* first_size,
                  int32_t** listcompress_out, size_t* listcompress_size, Feature* f) {
  int64_t total = 0;
  const uint32_t removed = build_dense(letters, L, s, first_out, listcompress_out, &total);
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

int32_t KeyListShift(int s, int32_t L) {
  // Dense up to 2^22 keys (16 MiB of offsets); above, about one group per
  // two letters, so that a lookup walks one or two occurrences, and never
  // more low bits than KeyLow holds (seeds past 30 bits on short stretches).
  const int32_t weight = gp_seed_weight[s];
  const int32_t groups = std::max<int32_t>(
      {22, (int32_t)std::bit_width((uint32_t)std::max<int32_t>(L, 1)) - 1, weight - 8});
  return weight > groups ? weight - groups : 0;
}

void CreateBucketKeyList(const uint8_t* letters, int32_t L, int s, int32_t shift, int32_t** first_out,
                         int32_t** list_out, KeyLow** low_out, Feature* f) {
  const uint32_t removed = build_grouped(letters, L, s, shift, first_out, list_out, low_out);
  if (f) f->keys_removed += removed;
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
  out->shift = KeyListShift(s, L);
  uint32_t removed;
  if (out->shift > 0) {
    removed = build_grouped(letters, L, s, out->shift, &out->first, &out->list, &out->low);
  } else {
    int64_t total = 0;
    out->low = nullptr;
    removed = build_dense(letters, L, s, &out->first, &out->list, &total);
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
  std::vector<std::thread> pool;
  for (int32_t t = 1; t < std::min(threads, seeds); ++t) {
    try {
      pool.push_back(BudgetThread(work));
    } catch (const std::system_error&) {
      fail_thread();
    }
  }
  work();
  for (std::thread& t : pool) BudgetJoin(t);
  // Summed in seed order, as the seeds built one after another would.
  for (int32_t s = 0; s < seeds; ++s)
    if (f) f->keys_removed += removed[(size_t)s];
}

void FreeSeedIndexes(SeedIndex* index) {
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    std::free(index[s].first);
    std::free(index[s].list);
    std::free(index[s].low);
    std::free(index[s].occupied);
    index[s] = SeedIndex();
  }
}
