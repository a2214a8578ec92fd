#include "report/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "align/columns.h"
#include "align/traceback.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/rundata.h"
#include "hits/records.h"

// ---------------------------------------------------------------------------
// Criterion keys: a larger key sorts first.

// Float products can leave the 32-bit range on huge alignments, and a float
// to int conversion out of range is undefined: saturate instead (NaN: 0).
static int32_t float_key(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return (int32_t)v;
}

// Identity in tenths of a percent.  The product is taken in 64 bits so that
// alignments of millions of columns do not overflow.  An empty alignment (no
// divisor) gets 0, the lowest key both as a signed value and in the radix
// order; a real alignment never scores below 0 here.
static int32_t permille_identity(int64_t differences, int64_t columns) {
  if (columns <= 0) return 0;
  return (int32_t)(1000 - 1000 * differences / columns);
}

static int32_t key_score(const MA* ma) { return ma->score; }
static int32_t key_entropy(const MA* ma) { return float_key(1000.0f * ma->entropy); }
static int32_t key_mutual_information(const MA* ma) {
  return float_key(1000.0f * ma->mutual_information);
}
static int32_t key_entropy_score(const MA* ma) { return float_key((float)ma->score * ma->entropy); }
static int32_t key_position1(const MA* ma) {
  if (ma->reverse) return ma->start1;
  return gv_seq[0].chunksize[ma->query_chunk] - ma->end1;
}
static int32_t key_position2(const MA* ma) { return 2147483647 - ma->start2; }
static int32_t key_identity(const MA* ma) {
  return permille_identity((int64_t)ma->transitions + ma->transversions + ma->gaps,
                           (int64_t)ma->gap_bases1 + ma->end2 - ma->start2);
}
static int32_t key_identity1(const MA* ma) {
  int64_t len = (int64_t)ma->end1 - ma->start1;
  if (len < 0) len = -len;
  return permille_identity((int64_t)ma->transitions + ma->transversions + ma->gap_bases1, len);
}
static int32_t key_identity2(const MA* ma) {
  return permille_identity((int64_t)ma->transitions + ma->transversions + ma->gap_bases2,
                           (int64_t)ma->end2 - ma->start2);
}

const ma_key_fn sort_criterion_keys[9] = {
    key_score,     key_entropy,   key_mutual_information, key_entropy_score, key_position1,
    key_position2, key_identity,  key_identity1,          key_identity2};

// ---------------------------------------------------------------------------
// Group keys: only compared for equality between neighbours.

static int32_t group_query_chunk(const MA* ma) { return ma->query_chunk; }
static int32_t group_subject_chunk(const MA* ma) { return ma->chunk; }
// The pair number uses the larger chunk count as its radix so that two
// different pairs never share a number (a radix of the subject count alone
// would collide when the first file has more chunks).  Unsigned arithmetic:
// no overflow on enormous chunk counts.
static int32_t group_chunk_pair(const MA* ma) {
  const uint32_t radix =
      (uint32_t)(gv_seq[1].nbchunks > gv_seq[0].nbchunks ? gv_seq[1].nbchunks : gv_seq[0].nbchunks);
  return (int32_t)(radix * (uint32_t)ma->chunk + (uint32_t)ma->query_chunk);
}

const ma_key_fn sort_group_keys[9] = {nullptr,           nullptr,           nullptr,
                                      nullptr,           group_query_chunk, group_subject_chunk,
                                      group_query_chunk, group_subject_chunk, group_chunk_pair};

// ---------------------------------------------------------------------------
// Filter.

double trinucleotide_entropy(const int32_t counts[64]) {
  int64_t total = 0;
  for (int i = 0; i < 64; ++i) total += counts[i];
  if (total == 0) return 0.0;
  const double n = (double)total;
  double sum = 0.0;
  for (int i = 0; i < 64; ++i) {
    if (counts[i] == 0) continue;
    const double p = (double)counts[i] / n;
    sum += p * std::log(p);
  }
  return -sum / std::log(2.0);
}

double compute_mutual_information(int32_t** counts) {
  int64_t total = 0;
  for (int u = 0; u < 64; ++u)
    for (int v = 0; v < 64; ++v) total += counts[u][v];
  if (total == 0) return 0.0;
  const double n = (double)total;
  double sum = 0.0;
  for (int u = 0; u < 64; ++u) {
    for (int v = 0; v < 64; ++v) {
      if (counts[u][v] == 0) continue;
      double p;
      if (u == v)
        p = (double)counts[u][v] / n;
      else
        p = gp_word_probabilities ? gp_word_probabilities[u][v] : 0.0;
      // p log p tends to 0 with p; a zero (or undefined) word probability
      // must not turn the whole sum into NaN.
      if (p > 0.0) sum += p * std::log(p);
    }
  }
  return sum / std::log(2.0);
}

int filter_MA(Feature* f, MA* ma, const uint8_t* seq1, const uint8_t* seq2) {
  if (gp_rescore) {
    // Before the threshold: the E-value filter judges the score shown.
    const int32_t s = alignment_score_MA(seq1, seq2, ma);
    if (s != ma->score) {
      ma->score = s;
      ++f->aligns_rescored;
    }
  }
  if (ma->score <= f->min_score.load(std::memory_order_relaxed)) return 1;

  for (int k = 0; k < 3; ++k) ma->mutations1[k] = ma->mutations2[k] = 0;
  ma->transitions = ma->transversions = 0;
  ma->gaps = ma->gap_bases1 = ma->gap_bases2 = 0;
  ma->gap_opens1 = ma->gap_opens2 = 0;
  std::memset(f->tri1, 0, sizeof f->tri1);
  std::memset(f->tri2, 0, sizeof f->tri2);
  std::memset(f->trimatch, 0, sizeof f->trimatch);
  for (int u = 0; u < 64; ++u) std::memset(f->tripairs[u], 0, 64 * sizeof(int32_t));

  alignment_stats_MA(seq1, seq2, ma, f);

  double e = trinucleotide_entropy(f->trimatch);
  const double e1 = trinucleotide_entropy(f->tri1);
  const double e2 = trinucleotide_entropy(f->tri2);
  if (e1 < e) e = e1;
  if (e2 < e) e = e2;
  ma->entropy = (float)e;
  ma->mutual_information = (float)compute_mutual_information(f->tripairs);
  return (double)ma->entropy < gp_entropy ? 1 : 0;
}

void filter_MA_list(Feature* f, const uint8_t* query, const uint8_t* data2,
                    const int64_t* chunkstart2) {
  MA* kept_tail = nullptr;
  MA** link = &f->ma_head;
  MA* ma = f->ma_head;
  while (ma) {
    MA* next = ma->next;
    if (filter_MA(f, ma, query, data2 + chunkstart2[ma->chunk])) {
      *link = next;
      FreeMA(ma);
    } else {
      kept_tail = ma;
      link = &ma->next;
    }
    ma = next;
  }
  f->ma_tail = kept_tail;
}

// ---------------------------------------------------------------------------
// Radix sort.

// The block starting at `first`: that record alone, or the run of equal
// group keys it starts.
static MA* block_end(MA* first, ma_key_fn group) {
  MA* last = first;
  if (group) {
    int32_t g = group(last);
    while (last->next) {
      const int32_t gn = group(last->next);
      if (gn != g) break;
      g = gn;
      last = last->next;
    }
  }
  return last;
}

// Bits 30..0 on which the classifying keys of a list's blocks differ.  A bit
// on which they all agree splits nothing, so its pass would leave the list
// as it is: such passes are skipped, and a list whose keys agree on every
// remaining bit is finished.  (Blocks only merge when a pass reorders them,
// so the blocks of a later pass are a subset of the ones counted here.)
struct KeyBits {
  uint32_t any = 0;
  uint32_t all = 0xFFFFFFFFu;
  void add(uint32_t k) {
    any |= k;
    all &= k;
  }
  uint32_t differing() const { return (any ^ all) & 0x7FFFFFFFu; }
};

// One pass on the highest differing bit, then the zeros and the ones
// recursively on the lower bits; the ones come first.
static void radix_pass(MA** head, MA** tail, uint32_t bits, ma_key_fn group) {
  if (bits == 0) return;
  const uint32_t mask = std::bit_floor(bits);
  MA* ones = nullptr;
  MA* ones_tail = nullptr;
  MA* zeros = nullptr;
  MA* zeros_tail = nullptr;
  KeyBits ones_keys, zeros_keys;
  MA* cur = *head;
  while (cur) {
    MA* last = block_end(cur, group);
    MA* after = last->next;
    const uint32_t key = (uint32_t)gp_sort_key(cur);
    if (key & mask) {
      if (ones_tail) ones_tail->next = cur; else ones = cur;
      ones_tail = last;
      ones_keys.add(key);
    } else {
      if (zeros_tail) zeros_tail->next = cur; else zeros = cur;
      zeros_tail = last;
      zeros_keys.add(key);
    }
    cur = after;
  }
  if (ones_tail) ones_tail->next = nullptr;
  if (zeros_tail) zeros_tail->next = nullptr;
  if (zeros) radix_pass(&zeros, &zeros_tail, zeros_keys.differing() & (mask - 1), group);
  if (ones) radix_pass(&ones, &ones_tail, ones_keys.differing() & (mask - 1), group);
  if (ones) {
    *head = ones;
    ones_tail->next = zeros;
    *tail = zeros ? zeros_tail : ones_tail;
  } else {
    *head = zeros;
    *tail = zeros_tail;
  }
}

void radix_sort_MA(MA** head, MA** tail, uint32_t mask, int keep_runs) {
  if (!*head) {
    *tail = nullptr;
    return;
  }
  if (mask == 0) return;
  const ma_key_fn group = keep_runs ? gp_group_key : nullptr;
  KeyBits keys;
  MA* last = *head;
  for (MA* cur = *head; cur; cur = last->next) {
    last = block_end(cur, group);
    keys.add((uint32_t)gp_sort_key(cur));
  }
  *tail = last;
  // Only the bits from `mask` down are examined.
  radix_pass(head, tail, keys.differing() & (mask | (mask - 1)), group);
}

void sort_strand_MA(Feature* f) {
  if (!f->ma_head) {
    f->ma_tail = nullptr;
    return;
  }
  if (gp_sort < 20) {
    radix_sort_MA(&f->ma_head, &f->ma_tail, 1073741824u, 0);
    return;
  }
  MA* out_head = nullptr;
  MA* out_tail = nullptr;
  MA* cur = f->ma_head;
  while (cur) {
    MA* last = cur;
    while (last->next && last->next->chunk == cur->chunk) last = last->next;
    MA* after = last->next;
    last->next = nullptr;
    MA* run_head = cur;
    MA* run_tail = last;
    radix_sort_MA(&run_head, &run_tail, 1073741824u, 0);
    if (out_tail) out_tail->next = run_head; else out_head = run_head;
    out_tail = run_tail;
    cur = after;
  }
  f->ma_head = out_head;
  f->ma_tail = out_tail;
}

// ---------------------------------------------------------------------------
// Merges.

// Two-way merge that takes a's front only when it is strictly better, so on
// equal keys b's element comes first.
static void merge_two(MA* a, MA* a_tail, MA* b, MA* b_tail, bool by_chunk, MA** head, MA** tail) {
  MA* out = nullptr;
  MA* out_tail = nullptr;
  while (a && b) {
    bool take_a;
    if (by_chunk && a->chunk != b->chunk)
      take_a = a->chunk < b->chunk;
    else
      take_a = gp_sort_key(a) > gp_sort_key(b);
    MA* x;
    if (take_a) {
      x = a;
      a = a->next;
    } else {
      x = b;
      b = b->next;
    }
    if (out_tail) out_tail->next = x; else out = x;
    out_tail = x;
  }
  MA* rest = a ? a : b;
  MA* rest_tail = a ? a_tail : b_tail;
  if (rest) {
    if (out_tail) out_tail->next = rest; else out = rest;
    out_tail = rest_tail;
  }
  *head = out;
  *tail = out_tail;
}

void merge_strand_MA(Feature* fwd, Feature* rev, MA** head, MA** tail) {
  if (!fwd->ma_head) {
    *head = rev->ma_head;
    *tail = rev->ma_head ? rev->ma_tail : nullptr;
    return;
  }
  if (!rev->ma_head) {
    *head = fwd->ma_head;
    *tail = fwd->ma_tail;
    return;
  }
  merge_two(fwd->ma_head, fwd->ma_tail, rev->ma_head, rev->ma_tail, gp_sort >= 20, head, tail);
}

void MergeSort_MALists(MA** chunk_head, MA** chunk_tail) {
  MA* c = *chunk_head;
  MA* c_tail = *chunk_tail;
  if (!c) return;
  *chunk_head = *chunk_tail = nullptr;
  if (!gv_ma_head) {
    gv_ma_head = c;
    gv_ma_tail = c_tail;
    return;
  }
  if (gp_sort_mode == 0 || gp_sort_mode == 2 || gp_sort_mode == 5) {
    merge_two(c, c_tail, gv_ma_head, gv_ma_tail, gp_sort_mode != 0, &gv_ma_head, &gv_ma_tail);
    return;
  }
  // Query-chunk blocks: chunks arrive in increasing order, so appending is
  // the usual case.
  if (gv_ma_tail->query_chunk < c->query_chunk) {
    gv_ma_tail->next = c;
    gv_ma_tail = c_tail;
    return;
  }
  if (gv_ma_head->query_chunk > c_tail->query_chunk) {
    c_tail->next = gv_ma_head;
    gv_ma_head = c;
    return;
  }
  MA* prev = nullptr;
  MA* at = gv_ma_head;
  while (at && at->query_chunk < c->query_chunk) {
    prev = at;
    at = at->next;
  }
  c_tail->next = at;
  if (prev) prev->next = c; else gv_ma_head = c;
  if (!at) gv_ma_tail = c_tail;
  if (c_tail->next) warning("MergeSort_MALists() : \\\"query chunk sorted\\\" list is corrupted");
}

void resort_result_list(int32_t query_chunks) {
  std::vector<std::array<std::vector<MA*>, 2>> by(query_chunks);
  for (MA* ma = gv_ma_head; ma; ma = ma->next) by[ma->query_chunk][ma->reverse ? 1 : 0].push_back(ma);
  gv_ma_head = gv_ma_tail = nullptr;
  Feature strands[2];
  for (int32_t c = 0; c < query_chunks; ++c) {
    for (int s = 0; s < 2; ++s) {
      std::vector<MA*>& v = by[c][s];
      // A worker meets the subject chunks in order.
      if (gp_sort >= 20)
        std::stable_sort(v.begin(), v.end(), [](const MA* a, const MA* b) { return a->chunk < b->chunk; });
      Feature& f = strands[s];
      f.ma_head = f.ma_tail = nullptr;
      for (MA* ma : v) {
        ma->next = nullptr;
        (f.ma_tail ? f.ma_tail->next : f.ma_head) = ma;
        f.ma_tail = ma;
      }
      if (f.ma_head) sort_strand_MA(&f);
    }
    MA* head = nullptr;
    MA* tail = nullptr;
    merge_strand_MA(&strands[0], &strands[1], &head, &tail);
    if (gp_sort_mode >= 5) radix_sort_MA(&head, &tail, 1073741824u, 1);
    MergeSort_MALists(&head, &tail);
  }
}
