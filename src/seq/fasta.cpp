// Multi-FASTA reader: a counting and checking pass, then a storing pass.
#include "seq/fasta.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/fail.h"
#include "seq/instream.h"

const char nucleotide_letters[33] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
const int8_t nucleotide_value[32] = {0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
int8_t not_indexable[32] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                            0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

// What a byte is to the reader; letters carry their code.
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

constexpr std::array<int16_t, 256> kByteClass = make_byte_class();

// Base value of A, C, G, T and U in either case; -1 for the other letters.
constexpr int8_t kBase[32] = {0,  1,  2,  3,  -1, -1, -1, 3,  -1, -1, -1, -1, -1, -1, -1, -1,
                              0,  1,  2,  3,  -1, -1, -1, 3,  -1, -1, -1, -1, -1, -1, -1, -1};

constexpr size_t kNameMax = 1024;
constexpr int64_t kMaxChunk = 2147483647;  // positions within a chunk are 32-bit

// Block reader over the input bytes: byte-wise semantics without a call per
// byte.
struct Reader {
  InStream* in;
  const unsigned char* pos = nullptr;
  const unsigned char* end = nullptr;
};

int refill(Reader& r) {
  const unsigned char* b = nullptr;
  const size_t n = instream_next(r.in, &b);
  if (n == 0) return EOF;
  r.pos = b + 1;
  r.end = b + n;
  return *b;
}

inline int next_byte(Reader& r) { return r.pos < r.end ? *r.pos++ : refill(r); }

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

[[noreturn]] void changed(const char* name) {
  fail_input("* Error : file \"%s\" changed while it was being read\n", name);
}

}  // namespace

int letter_code(unsigned char c) {
  const int16_t k = kByteClass[c];
  return k >= 0 ? k : -1;
}

int CreateData(const char* filename, uint8_t** data, int64_t* size, int32_t* nbchunks,
               char*** chunkname, int32_t** chunksize, int64_t** chunkstart,
               int64_t* basecount, int64_t* tricount, int32_t** idlength) {
  // Owned here so that an exit caught by a test harness still closes it.
  std::unique_ptr<InStream, void (*)(InStream*)> in(instream_open(filename), instream_close);
  Reader reader;
  Reader* r = &reader;
  r->in = in.get();

  // First pass: count letters and headers, check header positions.
  bool seen[256] = {};
  int64_t line = 1, column = 1, letters = 0, headers = 0;
  int64_t chunk_letters = 0, chunk_line = 1;  // since the last header, and its line
  for (int c; (c = next_byte(*r)) != EOF;) {
    const int16_t k = kByteClass[c];
    if (k >= 0) {
      column += 1;
      letters += 1;
      // Refused at once: standard input is held in memory while it is read.
      if (++chunk_letters > kMaxChunk)
        fail_input("* Error : file \"%s\" : chunk on line %ld is too large (more than %ld letters)\n",
                   filename, (long)chunk_line, (long)kMaxChunk);
    } else if (k == kBlank) {
      column += 1;
    } else if (k == kLineEnd) {
      line += 1;
      column = 1;
    } else if (k == kHeader) {
      if (column != 1)
        fail_input("* Error : file \"%s\" : invalid header char '%c' on line %ld, column %ld\n",
                   filename, c, (long)line, (long)column);
      int h;
      do h = next_byte(*r);
      while (h != EOF && h != '\n' && h != '\r');
      headers += 1;
      chunk_letters = 0;
      chunk_line = line;
      line += 1;
    } else {
      if (!seen[c]) {
        seen[c] = true;
        std::fprintf(stderr,
                     "* Warning : file \"%s\" : invalid character '%c' (\"0x%2X\") on line %ld, "
                     "column %ld (ignored and not reported anymore on this file)\n",
                     filename, c, c, (long)line, (long)column);
      }
      column += 1;
    }
  }
  if (letters == 0) fail_input("* Error : empty file \"%s\"\n", filename);

  instream_rewind(r->in);
  r->pos = r->end = nullptr;

  uint8_t* d = static_cast<uint8_t*>(xmalloc((size_t)letters, "data", "CreateData()"));
  // Empty chunks give their slot to the next one, so no more slots than
  // letters + 1 are ever in use, however many headers the file holds.
  const int64_t slots = headers < letters + 1 ? headers : letters + 1;
  char** names = nullptr;
  int32_t* sizes = nullptr;
  int64_t* starts = nullptr;
  int32_t* ids = nullptr;
  if (headers > 0) {
    names = static_cast<char**>(xcalloc((size_t)slots, sizeof(char*), "chunkname", "CreateData()"));
    sizes = static_cast<int32_t*>(xcalloc((size_t)slots, sizeof(int32_t), "chunksize", "CreateData()"));
    starts = static_cast<int64_t*>(xcalloc((size_t)slots, sizeof(int64_t), "chunkstart", "CreateData()"));
    if (idlength)
      ids = static_cast<int32_t*>(xcalloc((size_t)slots, sizeof(int32_t), "idlength", "CreateData()"));
  }

  // Second pass. Letters before the first header belong to no chunk once a
  // header follows, so they are left out of `size` and of the base and word
  // counts: the statistics then describe exactly the letters searched.
  Counts before_header, in_chunks;
  Counts* counts = &before_header;
  int64_t p = 0, n = 0, s = 0, stored = 0;
  char name[kNameMax + 1];
  for (int c; (c = next_byte(*r)) != EOF;) {
    const int16_t k = kByteClass[c];
    if (k >= 0) {
      if (++stored > letters) changed(filename);
      d[p++] = (uint8_t)k;
      const int x = kBase[k];
      if (x >= 0) count_base(*counts, x);
    } else if (k == kHeader) {
      if (n > 0) {
        if (p - s > kMaxChunk) changed(filename);
        if (p > s) {
          sizes[n - 1] = (int32_t)(p - s);
        } else {
          n -= 1;
          std::free(names[n]);
          names[n] = nullptr;
        }
      } else {
        p = 0;
      }
      if (n >= slots) changed(filename);
      starts[n] = p;
      size_t len = 0, id = kNameMax;
      int h;
      while ((h = next_byte(*r)) != EOF && h != '\n' && h != '\r')
        if (len < kNameMax) {
          if ((h == ' ' || h == '\t') && id > len) id = len;
          name[len++] = (h == ' ' || h == '\t') ? '_' : (char)h;
        }
      name[len] = '\0';
      if (ids) ids[n] = (int32_t)(id < len ? id : len);
      names[n] = static_cast<char*>(xmalloc(len + 1, "chunkname[j]", "CreateData()"));
      std::memcpy(names[n], name, len + 1);
      n += 1;
      s = p;
      counts = &in_chunks;
      reset_words(in_chunks);
    }
  }
  in.reset();
  if (stored != letters || (n > 0 && p - s > kMaxChunk)) changed(filename);

  if (n > 0 && p > s) {
    sizes[n - 1] = (int32_t)(p - s);
  } else if (n > 0) {
    n -= 1;
    std::free(names[n]);
    names[n] = nullptr;
  }
  const Counts* total = &in_chunks;
  if (n == 0) {
    // No chunk with letters after a header: the whole file is one chunk
    // named after the file, and every letter belongs to it.
    if (!names) {
      names = static_cast<char**>(xcalloc(1, sizeof(char*), "chunkname", "CreateData()"));
      sizes = static_cast<int32_t*>(xcalloc(1, sizeof(int32_t), "chunksize", "CreateData()"));
      starts = static_cast<int64_t*>(xcalloc(1, sizeof(int64_t), "chunkstart", "CreateData()"));
    }
    names[0] = const_cast<char*>(filename);
    if (idlength && !ids)
      ids = static_cast<int32_t*>(xcalloc(1, sizeof(int32_t), "idlength", "CreateData()"));
    if (ids) ids[0] = (int32_t)std::strcspn(filename, " \t");
    sizes[0] = (int32_t)letters;
    starts[0] = 0;
    n = 1;
    p = letters;
    total = &before_header;
  }
  for (int i = 0; i < 4; ++i) basecount[i] += total->base[i];
  for (int i = 0; i < 64; ++i) tricount[i] += total->tri[i];

  *data = d;
  *size = p;
  *nbchunks = (int32_t)n;
  *chunkname = names;
  *chunksize = sizes;
  *chunkstart = starts;
  if (idlength) *idlength = ids;
  return 0;
}

int chunk_identifier_length(const SeqData& s, int32_t chunk) {
  const int32_t id = s.idlength ? s.idlength[chunk] : 0;
  return id > 0 ? id : (int)std::strlen(s.chunkname[chunk]);
}
