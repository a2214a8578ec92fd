// Seed-key index of one stretch of letters: for every key, the sorted end
// positions of its occurrences, with low-complexity and over-represented
// keys left out.
//
// The index is built as a counting sort: one pass computes the key of every
// start and counts the keys, the offsets follow from the counts, and a
// second pass stores the positions in start order. Following per-key chains
// through an array of the stretch's size instead would cost a cache miss
// per occurrence.
#include "index/keylist.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/fail.h"
#include "core/feature.h"
#include "index/radix.h"
#include "index/seeds.h"

namespace {

// Key of a start that is not stored (unindexable letter or excluded word).
constexpr uint32_t kNoKey = 0xffffffffu;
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

int CreateKeyList(const uint8_t* letters, int32_t L, int s, int32_t** first_out, size_t* first_size,
                  int32_t** listcompress_out, size_t* listcompress_size, Feature* f) {
  const int32_t weight = gp_seed_weight[s];
  const int32_t span = gp_seed_span[s];
  const size_t N = (size_t)1 << weight;

  int32_t* first =
      static_cast<int32_t*>(xmalloc((N + 1) * sizeof(int32_t), "first", "CreateKeyList()"));
  int32_t* count = static_cast<int32_t*>(xcalloc(N, sizeof(int32_t), "count", "CreateKeyList()"));
  uint32_t* keys =
      static_cast<uint32_t*>(xmalloc(((size_t)L + 1) * sizeof(uint32_t), "list", "CreateKeyList()"));

  exclude_low_complexity(s, [count](uint32_t key) { count[key] = kDropped; });

  // Keys of every start, counted. The class histogram of the counts (all N
  // keys, the excluded ones as seen 0 times) follows the counts: a key
  // changes class when its count reaches a power of two.
  int64_t h[32] = {};
  h[0] = (int64_t)N;
  int32_t most = 0;
  const int32_t starts = L >= span ? L - span + 1 : 0;
  int64_t total = 0;
  const uint8_t* const seeded = SeedLetters(letters);
  for (int32_t i = 0; i < starts; ++i) {
    uint32_t key;
    if (!seed_key(s, seeded + i, &key) || count[key] == kDropped) {
      keys[i] = kNoKey;
      continue;
    }
    keys[i] = key;
    const int32_t c = ++count[key];
    if (c >= 2 && (c & (c - 1)) == 0) {
      const int j = count_class(c);
      h[j - 1] -= 1;
      h[j] += 1;
    }
    if (c > most) most = c;
    total += 1;
  }

  uint32_t removed = 0;
  const int64_t cut_count = trim_limit(h, N);
  if (cut_count >= 0 && most > cut_count) {
    for (size_t k = 0; k < N; ++k)
      if (count[k] > cut_count) {
        total -= count[k];
        count[k] = kDropped;
        removed += 1;
      }
  }
  if (f) f->keys_removed += removed;

  // Offsets; the count of a stored key becomes its write cursor.
  int32_t o = 0;
  for (size_t k = 0; k < N; ++k) {
    const int32_t c = count[k];
    first[k] = o;
    count[k] = c > 0 ? o : c;
    o += c > 0 ? c : 0;
  }
  first[N] = o;

  int32_t* listcompress = static_cast<int32_t*>(
      xmalloc(((size_t)total + 1) * sizeof(int32_t), "listcompress", "CreateKeyList()"));
  for (int32_t i = 0; i < starts; ++i) {
    const uint32_t key = keys[i];
    if (key == kNoKey || count[key] < 0) continue;
    listcompress[count[key]++] = i + span;
  }
  std::free(keys);
  std::free(count);

  *first_out = first;
  *first_size = 4 * (N + 1);
  *listcompress_out = listcompress;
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
  const uint8_t* const seeded = SeedLetters(letters);
  for (int32_t i = 0; i < starts; ++i) {
    uint32_t key;
    if (!seed_key(s, seeded + i, &key) || key_excluded(excluded, key)) continue;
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
  // two letters, so that a lookup walks one or two occurrences.
  const int32_t weight = gp_seed_weight[s];
  const int32_t groups = std::max<int32_t>(22, std::bit_width((uint32_t)std::max<int32_t>(L, 1)) - 1);
  return weight > groups ? weight - groups : 0;
}

void CreateBucketKeyList(const uint8_t* letters, int32_t L, int s, int32_t shift, int32_t** first_out,
                         int32_t** list_out, uint32_t** low_out, Feature* f) {
  SparseKeyList sparse;
  uint32_t removed = 0;
  try {
    removed = CreateSparseKeyList(letters, L, s, ExcludedKeyBits(s), &sparse);
  } catch (const std::bad_alloc&) {
    fail_allocation("list", "CreateKeyList()");
  }
  if (f) f->keys_removed += removed;
  const size_t groups = (size_t)1 << (gp_seed_weight[s] - shift);
  const size_t total = sparse.q.size();
  int32_t* first =
      static_cast<int32_t*>(xmalloc((groups + 1) * sizeof(int32_t), "first", "CreateKeyList()"));
  int32_t* list = static_cast<int32_t*>(
      xmalloc((total + 1) * sizeof(int32_t), "listcompress", "CreateKeyList()"));
  uint32_t* low =
      static_cast<uint32_t*>(xmalloc((total + 1) * sizeof(uint32_t), "low", "CreateKeyList()"));
  std::memcpy(list, sparse.q.data(), total * sizeof(int32_t));
  const uint32_t low_mask = (1u << shift) - 1u;
  size_t g = 0;
  for (size_t k = 0; k < sparse.keys.size(); ++k) {
    const uint32_t key = sparse.keys[k];
    for (; g <= (key >> shift); ++g) first[g] = (int32_t)sparse.begin[k];
    for (uint32_t o = sparse.begin[k]; o < sparse.begin[k + 1]; ++o) low[o] = key & low_mask;
  }
  for (; g <= groups; ++g) first[g] = (int32_t)total;
  *first_out = first;
  *list_out = list;
  *low_out = low;
}
