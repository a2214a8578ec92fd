// Pieces of the FASTA and FASTQ readers.
#include "seq/textread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/budget.h"
#include "core/fail.h"
#include "core/params.h"

namespace textread {

void reserve_exactly(Bytes& b, int64_t n) {
  void* p = std::realloc(b.p, (size_t)n);
  if (!p) fail_allocation(b.what, "CreateData()");
  b.p = static_cast<uint8_t*>(p);
  b.cap = n;
}

uint8_t* cut(Bytes& b, int64_t n) {
  if (n < b.cap) {
    void* p = std::realloc(b.p, (size_t)(n > 0 ? n : 1));
    if (p) b.p = static_cast<uint8_t*>(p);  // else the larger block serves
    b.cap = n;
  }
  uint8_t* p = b.p;
  b.p = nullptr;
  b.cap = 0;
  return p;
}

namespace {

template <class T>
void resize(T*& a, int64_t old, int64_t cap, const char* what) {
  void* p = std::realloc(a, (size_t)cap * sizeof(T));
  if (!p) fail_allocation(what, "CreateData()");
  a = static_cast<T*>(p);
  if (cap > old) std::memset(a + old, 0, (size_t)(cap - old) * sizeof(T));
}

void resize(Table& t, int64_t cap) {
  resize(t.names, t.cap, cap, "chunkname");
  resize(t.sizes, t.cap, cap, "chunksize");
  resize(t.starts, t.cap, cap, "chunkstart");
  if (t.with_ids) resize(t.ids, t.cap, cap, "idlength");
  t.cap = cap;
}

}  // namespace

void grow(Table& t) {
  if (t.n >= t.cap) resize(t, t.cap < 16 ? 16 : t.cap + t.cap / 2);
}

void cut(Table& t) {
  if (t.cap > t.n && t.n > 0) resize(t, t.n);
}

int read_name(Reader& r, Name& n) {
  n.len = 0;
  n.id = kNameMax;
  int h;
  while ((h = next_byte(r)) != EOF && h != '\n' && h != '\r')
    if (n.len < kNameMax) {
      const bool blank = h == ' ' || h == '\t';
      if (blank && n.id > n.len) n.id = n.len;
      n.text[n.len++] = blank ? '_' : (char)h;
    }
  n.text[n.len] = '\0';
  if (n.id > n.len) n.id = n.len;
  return h;
}

char* copy_name(const Name& n) {
  char* s = static_cast<char*>(xmalloc(n.len + 1, "chunkname[j]", "CreateData()"));
  std::memcpy(s, n.text, n.len + 1);
  return s;
}

void Warnings::flush() {
  for (int i = 0; i < count; ++i)
    std::fprintf(stderr,
                 "* Warning : file \"%s\" : invalid character '%c' (\"0x%2X\") on line %ld, "
                 "column %ld (ignored and not reported anymore on this file)\n",
                 filename, held[i].c, held[i].c, (long)held[i].line, (long)held[i].column);
  count = 0;
}

void check_dna(Warnings& w, const Letters& l, int64_t line, bool hold) {
  // Fewer than 100 letters say too little; beyond a quarter of ambiguity
  // and non-nucleotide letters no genome or read set is DNA.
  if (l.all >= 100 && l.odd * 4 > l.all)
    fail_input("* Error : file \"%s\" : chunk on line %ld looks like protein, not DNA\n",
               w.filename, (long)line);
  if (!hold) w.flush();
}

Lead read_lead(Reader& r) {
  for (Lead lead{next_byte(r), 1, 1};; lead.c = next_byte(r)) {
    const int16_t k = lead.c == EOF ? (int16_t)kOther : kByteClass[lead.c];
    if (k == kBlank) {
      lead.column += 1;
    } else if (k == kLineEnd) {
      lead.line += 1;
      lead.column = 1;
    } else {
      return lead;
    }
  }
}

void fail_too_large(Warnings& w, int64_t line) {
  w.flush();
  fail_input("* Error : file \"%s\" : chunk on line %ld is too large (more than %ld letters)\n",
             w.filename, (long)line, (long)kMaxChunk);
}

void fail_not_sequence(Warnings& w) {
  w.flush();
  fail_input("* Error : file \"%s\" is neither FASTA nor FASTQ\n", w.filename);
}

namespace {

struct Tally {
  int64_t base[4] = {0, 0, 0, 0};
  int64_t tri[64] = {};
};

// The letters [from, to) of data, which start in chunk j.
void tally(const uint8_t* data, const int64_t* starts, int64_t chunks, int64_t j, int64_t from,
           int64_t to, Tally& t) {
  // The word state at `from`: the last two bases before it in its chunk.
  int taken = 0;
  unsigned word = 0;
  for (int64_t i = from; i > starts[j] && taken < 2;) {
    const int b = kBase[data[--i]];
    if (b >= 0) word |= (unsigned)b << (2 * taken++);
  }
  // Words counted in four tables by position, so that a run of one word
  // does not wait on its own counter; each word counts its last base too.
  int64_t words[4][64] = {};
  for (int64_t i = from; i < to;) {
    const int64_t end = j + 1 < chunks && starts[j + 1] < to ? starts[j + 1] : to;
    for (; i < end && taken < 2; ++i) {
      const int x = kBase[data[i]];
      if (x < 0) continue;
      t.base[x] += 1;
      word = ((word << 2) | (unsigned)x) & 63u;
      taken += 1;
    }
    for (; i < end; ++i) {
      // Four letters at once where all four are A, C, G or T in either
      // case (codes 0-3 and 16-19: no bit of 0xEC set), most of a genome;
      // each word made from the letters themselves, so that no word waits
      // for the one before it.
      uint32_t four;
      while (i + 4 <= end && (std::memcpy(&four, data + i, 4), (four & 0xECECECECu) == 0)) {
        const unsigned x0 = four & 3u, x1 = (four >> 8) & 3u, x2 = (four >> 16) & 3u,
                       x3 = (four >> 24) & 3u;
        const unsigned before = word & 15u;  // the two bases before these
        words[0][(before << 2) | x0] += 1;
        words[1][((before & 3u) << 4) | (x0 << 2) | x1] += 1;
        words[2][(x0 << 4) | (x1 << 2) | x2] += 1;
        word = (x1 << 4) | (x2 << 2) | x3;
        words[3][word] += 1;
        i += 4;
      }
      if (i == end) break;
      const int x = kBase[data[i]];
      if (x < 0) continue;
      word = ((word << 2) | (unsigned)x) & 63u;
      words[i & 3][word] += 1;
    }
    if (end < to) {  // a new chunk: its words start afresh
      j += 1;
      taken = 0;
    }
  }
  for (int w = 0; w < 64; ++w) {
    const int64_t n = words[0][w] + words[1][w] + words[2][w] + words[3][w];
    t.tri[w] += n;
    t.base[w & 3] += n;
  }
}

}  // namespace

void count_words(const uint8_t* data, const int64_t* starts, const int32_t* sizes, int64_t chunks,
                 int64_t* base, int64_t* tri, int32_t threads, int64_t piece) {
  if (chunks <= 0) return;
  const int64_t size = starts[chunks - 1] + sizes[chunks - 1];
  const int64_t pieces = std::max<int64_t>(1, std::min<int64_t>(std::max(threads, 1),
                                                                (size + piece - 1) / piece));
  std::vector<Tally> tallies((size_t)pieces);
  auto work = [&](int64_t k) {
    const int64_t from = size * k / pieces, to = size * (k + 1) / pieces;
    // The chunk that holds letter `from`: the last one starting at or before it.
    const int64_t j = std::upper_bound(starts, starts + chunks, from) - starts - 1;
    tally(data, starts, chunks, j, from, to, tallies[(size_t)k]);
  };
  BudgetRun(pieces, work);
  for (const Tally& t : tallies) {
    for (int i = 0; i < 4; ++i) base[i] += t.base[i];
    for (int i = 0; i < 64; ++i) tri[i] += t.tri[i];
  }
}

void deliver(const Out& out, Bytes& data, int64_t size, Table& t) {
  cut(t);
  uint8_t* d = cut(data, size);
  count_words(d, t.starts, t.sizes, t.n, out.basecount, out.tricount, gp_threads);
  *out.data = d;
  *out.size = size;
  *out.nbchunks = (int32_t)t.n;
  *out.chunkname = t.names;
  *out.chunksize = t.sizes;
  *out.chunkstart = t.starts;
  if (out.idlength) *out.idlength = t.ids;
}

}  // namespace textread
