// What the FASTA and FASTQ readers share: the byte reader over an input
// stream, the byte classes, the growing stores and chunk table, chunk
// names, the deferred "invalid character" warnings, the test that a chunk
// is DNA, and the base and word counts. Internal to seq/.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

#include "seq/instream.h"

namespace textread {

// What a byte is to the readers; letters carry their code.
enum : int16_t { kBlank = -1, kLineEnd = -2, kHeader = -3, kOther = -4 };

constexpr std::array<int16_t, 256> make_byte_class() {
  std::array<int16_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kOther;
  for (int code = 0; code < 32; ++code)
    t[(unsigned char)"ACGTRYNUKWSMVHDBacgtrynukwsmvhdb"[code]] = (int16_t)code;
  t[' '] = t['\t'] = kBlank;
  t['\n'] = t['\r'] = kLineEnd;
  t['>'] = t['#'] = t[':'] = kHeader;
  return t;
}

inline constexpr std::array<int16_t, 256> kByteClass = make_byte_class();

// Base value of A, C, G, T and U in either case; -1 for the other letters.
inline constexpr int8_t kBase[32] = {0, 1, 2, 3, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1, -1,
                                     0, 1, 2, 3, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1, -1};
// 1 for the letter codes other than A, C, G, T, U and N: the ambiguity
// letters, which protein letters share with DNA.
inline constexpr int8_t kNotPlain[32] = {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                         0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};

// Letter code | 32 for the codes of kNotPlain, -1 for every other byte:
// the one lookup per letter of the readers' inner loops.
constexpr std::array<int8_t, 256> make_letter_byte() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const int16_t k = kByteClass[c];
    t[c] = k < 0 ? (int8_t)-1 : (int8_t)(k | (kNotPlain[k] << 5));
  }
  return t;
}
inline constexpr std::array<int8_t, 256> kLetterByte = make_letter_byte();

inline bool is_ascii_letter(int c) { return (unsigned)((c | 32) - 'a') < 26u; }

constexpr size_t kNameMax = 1024;
constexpr int64_t kMaxChunk = 2147483647;  // positions within a chunk are 32-bit

// Block reader over the input bytes: byte-wise semantics without a call per
// byte.
struct Reader {
  InStream* in;
  const unsigned char* pos = nullptr;
  const unsigned char* end = nullptr;
};

inline int refill(Reader& r) {
  const unsigned char* b = nullptr;
  const size_t n = instream_next(r.in, &b);
  if (n == 0) return EOF;
  r.pos = b + 1;
  r.end = b + n;
  return *b;
}

inline int next_byte(Reader& r) { return r.pos < r.end ? *r.pos++ : refill(r); }

// A byte array filled as the file is read, in one pass: reserved up front
// from the file's size where that bounds it (only the pages written become
// resident), grown by half otherwise (realloc moves large blocks by
// remapping, not copying), cut to its length at the end.
struct Bytes {
  uint8_t* p = nullptr;
  int64_t cap = 0;
  const char* what;  // the variable of the allocation message
  explicit Bytes(const char* name) : what(name) {}
};
// The first room of a store whose bound is not known.
constexpr int64_t kFirstRoom = int64_t(1) << 20;
// The first room of a store of at most `bound` bytes (-1: not known).
inline int64_t first_room(int64_t bound) { return bound < 0 ? kFirstRoom : bound > 0 ? bound : 1; }
// Room for at least `n` bytes.
void reserve_exactly(Bytes& b, int64_t n);
inline void reserve(Bytes& b, int64_t n) {
  if (n > b.cap) reserve_exactly(b, n < b.cap + b.cap / 2 ? b.cap + b.cap / 2 : n);
}
// Gives up the room past `n` bytes and hands the array over.
uint8_t* cut(Bytes& b, int64_t n);

// Stores the letter of code word k (of kLetterByte), just read, and the
// letters that follow it in the reader's block at b.p + at; returns their
// count and adds those of kNotPlain to *odd. The one inner loop of both
// formats.
inline int64_t take_letters(Reader& r, int8_t k, Bytes& b, int64_t at, int64_t* odd) {
  reserve(b, at + 1 + (r.end - r.pos));
  uint8_t* const first = b.p + at;
  uint8_t* o = first;
  int64_t n = 0;
  const unsigned char* q = r.pos;
  for (;;) {
    *o++ = (uint8_t)(k & 31);
    n += k >> 5;
    if (q == r.end || (k = kLetterByte[*q]) < 0) break;
    ++q;
  }
  r.pos = q;
  *odd += n;
  return o - first;
}

// The chunk table as it is filled: names, sizes, starts and, when asked
// for, identifier lengths; grown by half as chunks come.
struct Table {
  char** names = nullptr;
  int32_t* sizes = nullptr;
  int64_t* starts = nullptr;
  int32_t* ids = nullptr;
  bool with_ids = false;
  int64_t n = 0, cap = 0;
};
// Room for entry t.n, zeroed.
void grow(Table& t);
// Entries past t.n given back (one at least is kept).
void cut(Table& t);

// A chunk name as read from its header line: blanks become '_', the first
// kNameMax characters are kept; `id` is the length up to the first blank.
struct Name {
  char text[kNameMax + 1];
  size_t len = 0;
  size_t id = 0;
};

// Reads the rest of the header line into `n`; returns the line end or EOF
// that stopped it.
int read_name(Reader& r, Name& n);
// A heap copy of the name's text.
char* copy_name(const Name& n);

// "invalid character" warnings, once per byte value and file. They are held
// until the chunk that holds them is known to be DNA, so that a refused
// protein file gives its one error and not a warning per amino acid.
struct Warnings {
  const char* filename;
  bool seen[256] = {};
  struct Held {
    unsigned char c;
    int64_t line, column;
  };
  Held held[256];
  int count = 0;

  explicit Warnings(const char* name) : filename(name) {}
  void note(int c, int64_t line, int64_t column) {
    if (seen[c]) return;
    seen[c] = true;
    held[count++] = Held{(unsigned char)c, line, column};
  }
  void flush();
};

// Letters of one chunk for the DNA test: every ASCII letter of its sequence
// lines, case ignored, and those outside A, C, G, T, U and N.
struct Letters {
  int64_t all = 0;
  int64_t odd = 0;
};

// Ends the run when the chunk that starts on `line` looks like protein;
// otherwise writes the warnings held so far, unless `hold`.
void check_dna(Warnings& w, const Letters& l, int64_t line, bool hold = false);

// The blanks and line ends in front of the first byte, which tells the
// format.
struct Lead {
  int c;  // the first other byte, or EOF
  int64_t line, column;
};
Lead read_lead(Reader& r);

// A chunk of more than kMaxChunk letters, starting on `line`.
[[noreturn]] void fail_too_large(Warnings& w, int64_t line);

// Refuses a file whose first telling byte starts neither format.
[[noreturn]] void fail_not_sequence(Warnings& w);

// Adds the counts of A, C, G and T (U as T) and of the overlapping words of
// three of them, within each chunk, to base and tri. Up to `threads` threads
// of the run's budget share the letters in pieces of at least `piece`
// letters; the counts are those of one pass over the chunks in order.
constexpr int64_t kCountPiece = int64_t(1) << 22;
void count_words(const uint8_t* data, const int64_t* starts, const int32_t* sizes, int64_t chunks,
                 int64_t* base, int64_t* tri, int32_t threads, int64_t piece = kCountPiece);

// The out fields of CreateData.
struct Out {
  uint8_t** data;
  int64_t* size;
  int32_t* nbchunks;
  char*** chunkname;
  int32_t** chunksize;
  int64_t** chunkstart;
  int64_t* basecount;
  int64_t* tricount;
  int32_t** idlength;
  uint8_t** quality;
};

// Reads a FASTQ file whose lead byte, the '@' of its first record, was
// just taken from `r`; fills every out field.
void read_fastq(const char* filename, Reader& r, const Lead& lead, Warnings& w, const Out& out);

// Hands the letters, the table and the counts to the out fields; the counts
// are made here, on the run's threads.
void deliver(const Out& out, Bytes& data, int64_t size, Table& t);

}  // namespace textread
