#include "align/traceback.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "align/engine.h"
#include "align/extend.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "seq/fasta.h"

namespace {

// Work tables are kept per thread: the two strand workers realign at the
// same time, and most regions are tiny, so reuse saves an allocation each.
struct BandStore {
  int32_t* cells = nullptr;
  // Both capacities count int32_t entries, not bytes.
  size_t cells_cap = 0;
  int32_t* path = nullptr;
  size_t path_cap = 0;
  ~BandStore() {
    std::free(cells);
    std::free(path);
  }
};
thread_local BandStore tl_store;

// Larger tables are allocated for the one region and freed after it, so a
// degenerate region does not pin its memory for the rest of the run.
constexpr size_t kKeptCells = size_t(1) << 22;

// Saturating sum: scores derived from NEG_SCORE, or huge user costs over a
// long region, must not overflow. Monotone, so the traceback's equality
// tests reproduce the recurrences exactly.
inline int32_t sadd(int64_t a, int64_t b) {
  // The sum is formed in 64 bits because row 0 passes a product of gap length and extension cost
  // that may not fit in 32.
  const int64_t s = a + b;
  if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(s);
}

inline int32_t imax(int32_t a, int32_t b) { return a > b ? a : b; }

// i1 and i2 count letters consumed from the anchor, so they start at 1. With p = 100, i1 = 1 reads
// position 100 rightward and 99 leftward. When both sequences are the same buffer, a position may
// not pair with itself.
inline int32_t sigma(const Band& b, int32_t i1, int32_t i2) {
  const int32_t x = b.leftward ? b.p - i1 : b.p + i1 - 1;
  const int32_t y = b.leftward ? b.r - i2 : b.r + i2 - 1;
  if (b.same && x == y) return NEG_SCORE;
  return gp_substitution[b.s1[x]][b.s2[y]];
}

inline bool in_band(const Band& b, int32_t i1, int32_t i2) {
  const int32_t c = band_col(b, i1, i2);
  return i1 >= 0 && i2 >= 0 && i1 <= b.len1 && i2 <= b.len2 && c >= 0 && c < b.W;
}

// Gap state of a cell from its in-band predecessors (at least one exists
// from row 1 on, because the band is at least three columns wide).
inline void gap_cell(Band& b, int32_t at, int32_t q1, bool has1, int32_t q2, bool has2) {
  // One gap state serves both sequences, so a gap letter of one right after a gap letter of the
  // other is priced as an extension, not as a new opening.
  int32_t G, H;
  if (has1 && has2) {
    G = imax(b.in[q1], b.in[q2]);
    H = imax(b.mt[q1], b.mt[q2]);
  } else {
    const int32_t q = has1 ? q1 : q2;
    G = b.in[q];
    H = b.mt[q];
  }
  b.in[at] = imax(sadd(G, gp_gap_extend), sadd(H, gp_gap_open));
}

}  // namespace

void band_fill(Band* bp, Border border, const uint8_t* s1, int32_t p, int32_t len1,
               const uint8_t* s2, int32_t r, int32_t len2) {
  Band& b = *bp;
  b.s1 = s1;
  b.s2 = s2;
  b.p = p;
  b.r = r;
  b.len1 = len1;
  b.len2 = len2;
  b.leftward = border == Border::left;
  b.same = same_positions(s1, s2);
  b.longer1 = len1 >= len2;
  const int64_t delta = gp_delta > 0 ? gp_delta : 0;
  b.anchor = int32_t(delta + 1);
  const int64_t diff = len1 >= len2 ? int64_t(len1) - len2 : int64_t(len2) - len1;
  const int64_t narrow = 2 * delta + 3;
  // A border whose end corner lies off the narrow band gets the wide band,
  // so the corner is always a cell of the tables.
  const int64_t W = (border == Border::both || diff > delta + 1) ? diff + narrow : narrow;
  const int64_t R = int64_t(len1 < len2 ? len1 : len2) + 1;
  if (W > std::numeric_limits<int32_t>::max() ||
      uint64_t(R) * uint64_t(W) > std::numeric_limits<size_t>::max() / (2 * sizeof(int32_t)))
    fail_allocation("itable", "int_directtable()");
  b.W = static_cast<int32_t>(W);
  b.R = static_cast<int32_t>(R);
  const size_t cells = size_t(R) * size_t(W);
  b.owned = nullptr;
  int32_t* base;
  if (2 * cells <= kKeptCells) {
    if (tl_store.cells_cap < 2 * cells) {
      size_t cap = tl_store.cells_cap ? tl_store.cells_cap : 4096;
      while (cap < 2 * cells) cap *= 2;
      void* q = std::realloc(tl_store.cells, cap * sizeof(int32_t));
      if (!q) fail_allocation("itable", "int_directtable()");
      tl_store.cells = static_cast<int32_t*>(q);
      tl_store.cells_cap = cap;
    }
    base = tl_store.cells;
  } else {
    base = static_cast<int32_t*>(
        xmalloc(2 * cells * sizeof(int32_t), "itable", "int_directtable()"));
    b.owned = base;
  }
  b.mt = base;
  b.in = base + cells;

  const int32_t A = b.anchor;
  const int32_t lenL = b.longer1 ? len1 : len2, lenS = b.longer1 ? len2 : len1;
  // Row 0: one of the counts is 0.
  for (int32_t c = 0; c < b.W; ++c) {
    const int32_t d = c - A;
    if ((d >= 0 && d > lenL) || (d < 0 && -d > lenS)) continue;
    if (d == 0) {
      b.mt[c] = 0;
      b.in[c] = NEG_SCORE;
    } else {
      const int64_t k = d > 0 ? d : -d;
      b.mt[c] = NEG_SCORE;
      b.in[c] = sadd(gp_gap_open, (k - 1) * int64_t(gp_gap_extend));
    }
  }
  for (int32_t row = 1; row < b.R; ++row) {
    const int32_t at = row * b.W, up = at - b.W;
    // Columns above the anchor exist while the longer region lasts, those
    // below while the shorter one does.
    const int32_t top = int32_t(std::min<int64_t>(b.W - 1, int64_t(A) + lenL - row));
    const int32_t lo = int32_t(std::max<int64_t>(0, int64_t(A) - (lenS - row)));
    for (int32_t c = lo; c <= top; ++c) {
      const int32_t d = c - A;
      const int32_t iL = d >= 0 ? row + d : row, iS = d >= 0 ? row : row - d;
      const int32_t i1 = b.longer1 ? iL : iS, i2 = b.longer1 ? iS : iL;
      b.mt[at + c] = sadd(imax(b.mt[up + c], b.in[up + c]), sigma(b, i1, i2));
    }
    gap_cell(b, at + A, up + A - 1, true, up + A + 1, true);
    for (int32_t c = A + 1; c <= top; ++c)
      gap_cell(b, at + c, at + c - 1, true, up + c + 1, c + 1 < b.W);
    for (int32_t c = A - 1; c >= lo; --c)
      gap_cell(b, at + c, at + c + 1, true, up + c - 1, c - 1 >= 0);
  }
}

void band_release(Band* b) {
  // Null when the tables sit in the thread's store, which makes this a no-op; clearing the pointer
  // lets a second call do no harm.
  std::free(b->owned);
  b->owned = nullptr;
}

// Moves the counts and the gap flag to the predecessor and returns the step code. Outside a gap
// both counts must be at least 1. A negative result means no predecessor reproduces the score, and
// then nothing has been changed.
int band_step(const Band& b, int32_t* i1p, int32_t* i2p, bool* gap) {
  const int32_t i1 = *i1p, i2 = *i2p;
  const int32_t at = band_index(b, i1, i2);
  if (!*gap) {
    const int32_t s = sigma(b, i1, i2);
    const int32_t dg = band_index(b, i1 - 1, i2 - 1);
    int code;
    // On a tie the pair is taken to follow another pair rather than a gap.
    if (b.mt[at] == sadd(b.mt[dg], s)) {
      code = 1;
    } else if (b.mt[at] == sadd(b.in[dg], s)) {
      code = 2;
      *gap = true;
    } else {
      return -1;
    }
    *i1p = i1 - 1;
    *i2p = i2 - 1;
    return code;
  }
  // The letter of the longer region first (sequence 1 on equal lengths),
  // an opening before an extension.
  const int32_t a1 = b.longer1 ? i1 - 1 : i1, a2 = b.longer1 ? i2 : i2 - 1;
  const int32_t o1 = b.longer1 ? i1 : i1 - 1, o2 = b.longer1 ? i2 - 1 : i2;
  // Neighbours outside the band or the regions have no valid score. Their index is set to 0 as a
  // filler and is not read, because each test below checks the flag first.
  const bool has_a = in_band(b, a1, a2), has_o = in_band(b, o1, o2);
  const int32_t qa = has_a ? band_index(b, a1, a2) : 0, qo = has_o ? band_index(b, o1, o2) : 0;
  const int32_t v = b.in[at];
  // Step codes: 3/5 consume a sequence 1 letter, 4/6 a sequence 2 letter.
  const bool a_is1 = b.longer1;
  // Walking backwards, the opening letter is the last one met and ends the gap state. A
  // three-letter gap in sequence 1 letters comes out as 5, 5, 3.
  if (has_a && v == sadd(b.mt[qa], gp_gap_open)) {
    *gap = false;
    *i1p = a1;
    *i2p = a2;
    return a_is1 ? 3 : 4;
  }
  if (has_o && v == sadd(b.mt[qo], gp_gap_open)) {
    *gap = false;
    *i1p = o1;
    *i2p = o2;
    return a_is1 ? 4 : 3;
  }
  if (has_a && v == sadd(b.in[qa], gp_gap_extend)) {
    *i1p = a1;
    *i2p = a2;
    return a_is1 ? 5 : 6;
  }
  if (has_o && v == sadd(b.in[qo], gp_gap_extend)) {
    *i1p = o1;
    *i2p = o2;
    return a_is1 ? 6 : 5;
  }
  return -2;
}

// Returns room for at least n entries, uncleared and owned by the thread's store. A later call on
// the same thread hands out the same buffer and may move it. The capacity doubles from 256, so n =
// 1000 gives 1024.
int32_t* band_path(size_t n, const char* function) {
  if (tl_store.path_cap < n) {
    size_t cap = tl_store.path_cap ? tl_store.path_cap : 256;
    while (cap < n) cap *= 2;
    void* q = std::realloc(tl_store.path, cap * sizeof(int32_t));
    if (!q) fail_allocation("bk", function);
    tl_store.path = static_cast<int32_t*>(q);
    tl_store.path_cap = cap;
  }
  return tl_store.path;
}

void band_warning(const char* name, int k) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %d", name, k);
  warning(text);
}

// ---------------------------------------------------------------------------
// The statistics consumer.

namespace {

constexpr uint32_t TRI_RESET = 0xFC000000u;

// The low six bits hold the last three letters, the top six mark a state still filling. From
// TRI_RESET the marks go 0xF0000000, 0xC0000000, 0, so with two-bit letter values the state drops
// below 64 on the third letter.
inline uint32_t tri_shift(uint32_t s, uint8_t c) {
  return ((s << 2) | uint32_t(nucleotide_value[c])) & 0xFC00003Fu;
}

struct StatsSink {
  static constexpr const char* region_name[3] = {"alignment_SG_stats_Border_noflush()",
                                                 "right_alignment_SG_stats_Border()",
                                                 "left_alignment_SG_stats_Border()"};
  static constexpr const char* path_name[2] = {"alignment_SG_stats_Border_noflush()",
                                               "right_alignment_SG_stats_Border()"};
  const uint8_t* s1;
  const uint8_t* s2;
  // References to the caller's states, so a triple can begin in one piece and end in the next.
  uint32_t& sq;
  uint32_t& ss;
  uint32_t& sm;
  MA* ma;
  Feature* f;

  void aligned(int32_t p, int32_t r) {
    const uint8_t x = s1[p], y = s2[r];
    const int fx = letter_fold(x), fy = letter_fold(y);
    if (fx != fy) {
      ++ma->mutations1[p % 3];
      ++ma->mutations2[r % 3];
      sm = TRI_RESET;
      // Only folded codes that differ in just the bit of value 2 are transitions, such as 0 and 2;
      // every other mismatch goes to transversions.
      if ((fx ^ fy) == 2)
        ++ma->transitions;
      else
        ++ma->transversions;
    } else {
      // A mismatch or a gap resets this state, so trimatch counts only three matching columns in a
      // row.
      sm = tri_shift(sm, x);
      if (sm < 64) ++f->trimatch[sm];
    }
    // Mismatches and gaps do not reset sq and ss, and gap letters are not shifted in. A triple may
    // therefore join letters from both sides of a gap.
    sq = tri_shift(sq, x);
    if (sq < 64) ++f->tri1[sq];
    ss = tri_shift(ss, y);
    if (ss < 64) ++f->tri2[ss];
    // AAA (0) and incomplete states stay out of the pair table.
    if (sq >= 1 && sq <= 63 && ss >= 1 && ss <= 63) ++f->tripairs[sq][ss];
  }
  // Called per gap letter, so gaps counts letters, not runs: a three-letter gap with one opening
  // adds 3 to gaps and gap_bases1 but 1 to gap_opens1.
  void gap1(int32_t, int32_t, bool open) {
    ++ma->gaps;
    sm = TRI_RESET;
    ++ma->gap_bases1;
    if (open) ++ma->gap_opens1;
  }
  void gap2(int32_t, int32_t, bool open) {
    ++ma->gaps;
    sm = TRI_RESET;
    ++ma->gap_bases2;
    if (open) ++ma->gap_opens2;
  }
};

}  // namespace

// Most bands need a few hundred integers: the area starts at a page's
// worth and the banded routines grow it, up to the n + 1 asked for, so that
// a thread's buffer follows its widest band.
void initialise_aligment(int32_t n, Feature* f) {
  const size_t count = std::min<size_t>(n < 0 ? 1 : size_t(n) + 1, 1024);
  f->buffer01 = static_cast<int32_t*>(
      xmalloc(count * sizeof(int32_t), "feature->buffer01", "initialise_aligment()"));
  f->buffer01_ints = (int64_t)count;
}

int ungapped_alignment_stats(const uint8_t* seq1, int32_t p, const uint8_t* seq2, int32_t r,
                             int32_t n, uint32_t& sq, uint32_t& ss, uint32_t& sm, MA* ma,
                             Feature* f) {
  StatsSink c{seq1, seq2, sq, ss, sm, ma, f};
  // A length of zero or less counts nothing and leaves the three states as they were.
  for (int32_t k = 0; k < n; ++k) c.aligned(p + k, r + k);
  return 0;
}

namespace {
int stats_region(Border border, const uint8_t* seq1, int32_t p, int32_t len1,
                 const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq, uint32_t& ss,
                 uint32_t& sm, MA* ma, Feature* f) {
  StatsSink c{seq1, seq2, sq, ss, sm, ma, f};
  align_region(border, seq1, p, len1, seq2, r, len2, c);
  return 0;
}
}  // namespace

int alignment_SG_stats_Border_noflush(const uint8_t* seq1, int32_t p, int32_t len1,
                                      const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                      uint32_t& ss, uint32_t& sm, MA* ma, Feature* f) {
  // Border::both makes band_fill widen the band by the length difference even where the narrow one
  // would reach the corner.
  return stats_region(Border::both, seq1, p, len1, seq2, r, len2, sq, ss, sm, ma, f);
}

int right_alignment_SG_stats_Border(const uint8_t* seq1, int32_t p, int32_t len1,
                                    const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                    uint32_t& ss, uint32_t& sm, MA* ma, Feature* f) {
  return stats_region(Border::right, seq1, p, len1, seq2, r, len2, sq, ss, sm, ma, f);
}

int left_alignment_SG_stats_Border(const uint8_t* seq1, int32_t p, int32_t len1,
                                   const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                   uint32_t& ss, uint32_t& sm, MA* ma, Feature* f) {
  return stats_region(Border::left, seq1, p, len1, seq2, r, len2, sq, ss, sm, ma, f);
}

int alignment_stats_MA(const uint8_t* seq1, const uint8_t* seq2, MA* ma, Feature* f) {
  // Fresh states for each alignment keep a triple from spanning two of them. The counts in ma and
  // f are added to, not cleared first.
  uint32_t sq = TRI_RESET, ss = TRI_RESET, sm = TRI_RESET;
  StatsSink c{seq1, seq2, sq, ss, sm, ma, f};
  rebuild_alignment(seq1, seq2, ma, c);
  return 0;
}
