// What the FASTA and FASTQ readers share: the byte reader over an input
// stream, the byte classes, base and word counts, chunk names, the
// deferred "invalid character" warnings and the test that a chunk is DNA.
// Internal to seq/.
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

// Back to the first byte for the second pass.
void rewind(Reader& r);

struct Counts {
  int64_t base[4] = {0, 0, 0, 0};
  int64_t tri[64] = {};
  int taken = 0;  // A/C/G/T/U letters since the last reset, up to 2
  int prev2 = 0, prev1 = 0;
};

inline void reset_words(Counts& k) { k.taken = 0; }

inline void count_base(Counts& k, int x) {
  k.base[x] += 1;
  if (k.taken == 2) k.tri[16 * k.prev2 + 4 * k.prev1 + x] += 1;
  else k.taken += 1;
  k.prev2 = k.prev1;
  k.prev1 = x;
}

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

// The second pass met other bytes than the first.
[[noreturn]] void fail_changed(const char* filename);

}  // namespace textread
