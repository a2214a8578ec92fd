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

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fail.h"
#include "core/feature.h"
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

// Marks the key of every word that holds base a or base b at each care
// position. A '@' position only reads the purine/pyrimidine bit, so when a
// and b share it the two choices give one key and are walked once: the walk
// then costs at most one step per distinct key.
void exclude_words(const SeedShape& shape, int32_t pos, uint32_t key, uint32_t a, uint32_t b,
                   int32_t* count) {
  if (pos == shape.care) {
    count[key] = kDropped;
    return;
  }
  if (shape.hash[pos]) {
    exclude_words(shape, pos + 1, key * 4 + a, a, b, count);
    if (b != a) exclude_words(shape, pos + 1, key * 4 + b, a, b, count);
  } else {
    exclude_words(shape, pos + 1, key * 2 + (a & 1), a, b, count);
    if ((b & 1) != (a & 1)) exclude_words(shape, pos + 1, key * 2 + (b & 1), a, b, count);
  }
}

// Class of a count c: the smallest j >= 0 with c <= 2^(j+1) - 1.
int count_class(int32_t c) { return c <= 1 ? 0 : std::bit_width((uint32_t)c) - 1; }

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

  // Words of at most two distinct bases at the care positions.
  const SeedShape shape = seed_shape(s);
  if (weight >= 12)
    for (uint32_t b = 0; b < 4; ++b) exclude_words(shape, 0, 0, b, b, count);
  if (weight >= 16) {
    static const uint32_t kPairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto& p : kPairs) exclude_words(shape, 0, 0, p[0], p[1], count);
  }

  // Keys of every start, counted. The class histogram of the counts (all N
  // keys, the excluded ones as seen 0 times) follows the counts: a key
  // changes class when its count reaches a power of two.
  int64_t h[32] = {};
  h[0] = (int64_t)N;
  int32_t most = 0;
  const int32_t starts = L >= span ? L - span + 1 : 0;
  int64_t total = 0;
  for (int32_t i = 0; i < starts; ++i) {
    uint32_t key;
    if (!seed_key(s, letters + i, &key) || count[key] == kDropped) {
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

  // Trimming: cut the highest count classes whose keys, taken together,
  // stay below (gp_trim + 1e-32) * sqrt(N) in number.
  const double Nd = (double)N;
  const double T = Nd * (1.0 - (gp_trim + 1e-32) / std::sqrt(Nd));
  int cut = -1;
  int64_t running = 0;
  for (int j = 0; j < 32; ++j) {
    running += h[j];
    if ((double)running > T) {
      cut = j;
      break;
    }
  }
  uint32_t removed = 0;
  const int64_t cut_count = cut >= 0 ? ((int64_t)1 << (cut + 1)) - 1 : 0;
  if (cut >= 0 && most > cut_count) {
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
