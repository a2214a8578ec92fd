// libFuzzer target for the sequence reader (FASTA and FASTQ). Each input is
// written to a file and read with CreateData. Besides memory errors it checks
// the result against a direct reading of the bytes: which inputs must fail,
// and, for the others, the chunk table, the letters, the qualities, the names
// and the counts. Inputs
// that start like gzip or xz are first decoded here, in one piece, and the
// reader's streamed decoding must agree with it.
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fail.h"
#include "sandbox.h"
#include "seq/fasta.h"

namespace {

const char kName[] = "input.fa";

struct Chunk {
  std::string name;
  std::string letters;  // letter codes
  std::string quality;  // FASTQ only
};

struct Expected {
  bool fails = false;
  bool fastq = false;
  std::vector<Chunk> chunks;
  std::string all_letters;    // every accepted letter, in file order
  std::vector<size_t> resets;  // offsets in all_letters where a header reset the words
};

bool header_char(unsigned char c) { return c == '>' || c == '#' || c == ':'; }
bool line_end(unsigned char c) { return c == '\n' || c == '\r'; }
bool blank(unsigned char c) { return c == ' ' || c == '\t'; }
bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Accepted letters other than A, C, G, T, U and N, either case.
bool ambiguity(unsigned char c) {
  return letter_code(c) >= 0 && std::strchr("ACGTUNacgtun", c) == nullptr;
}

// The DNA test on one chunk's sequence characters.
struct Kind {
  size_t all = 0, odd = 0;
  void add(unsigned char c) {
    if (!ascii_letter(c)) return;
    all += 1;
    if (letter_code(c) < 0 || ambiguity(c)) odd += 1;
  }
  bool protein() const { return all >= 100 && odd * 4 > all; }
};

std::string name_of(const std::string& line) {
  std::string n;
  for (size_t j = 0; j < line.size() && n.size() < 1024; ++j)
    n.push_back(blank(line[j]) ? '_' : line[j]);
  return n;
}

// Lines between CR and LF bytes; the last one, after the last line end (or
// the whole input), has none of its own.
std::vector<std::string> split_lines(const uint8_t* d, size_t n) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < n; ++i)
    if (line_end(d[i])) lines.emplace_back();
    else lines.back().push_back((char)d[i]);
  return lines;
}

// A FASTQ file, read line by line.
Expected read_fastq(const uint8_t* d, size_t n) {
  Expected e;
  e.fastq = true;
  const std::vector<std::string> lines = split_lines(d, n);
  const size_t last = lines.size() - 1;
  auto fail = [&e]() {
    e.fails = true;
    return e;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& head = lines[i];
    const size_t at = head.find_first_not_of(" \t");
    if (at == std::string::npos) continue;
    if (head[at] != '@' || i == last) return fail();
    Chunk k;
    k.name = name_of(head.substr(at + 1));
    e.resets.push_back(e.all_letters.size());
    // Sequence lines up to a '+' in column 1; each character but a blank
    // has a quality, and only letters are kept.
    std::string kept;  // 1 for a letter, 0 for a skipped character
    Kind kind;
    for (++i;; ++i) {
      if (i > last) return fail();
      const std::string& l = lines[i];
      if (l[0] == '+') break;
      if (l[0] == '@' || i == last) return fail();
      for (unsigned char c : l) {
        if (blank(c)) continue;
        kind.add(c);
        const int code = letter_code(c);
        kept.push_back(code >= 0 ? 1 : 0);
        if (code >= 0) {
          k.letters.push_back((char)code);
          e.all_letters.push_back((char)code);
        }
      }
    }
    if (kind.protein()) return fail();
    size_t got = 0;
    while (got < kept.size()) {
      if (++i > last) return fail();
      for (unsigned char c : lines[i]) {
        if (blank(c)) continue;
        if (c < '!' || c > '~' || got == kept.size()) return fail();
        if (kept[got++]) k.quality.push_back((char)c);
      }
    }
    if (!k.letters.empty()) e.chunks.push_back(k);
  }
  if (e.all_letters.empty()) return fail();
  return e;
}

Expected read_directly(const uint8_t* d, size_t n) {
  Expected e;
  // The first byte past blanks and line ends tells the format.
  size_t first = 0;
  while (first < n && (blank(d[first]) || line_end(d[first]))) ++first;
  if (first == n) {
    e.fails = true;
    return e;
  }
  if (d[first] == '@') return read_fastq(d, n);
  if (!header_char(d[first]) && letter_code(d[first]) < 0) {
    e.fails = true;
    return e;
  }
  std::vector<Chunk> raw;
  Kind kind;  // of the chunk being read, or of the letters before any header
  Kind before;  // of the letters before the first header
  bool column1 = true;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = d[i];
    if (line_end(c)) {
      column1 = true;
    } else if (header_char(c)) {
      // Letters before the first header are judged at the end, and only
      // if they make the one chunk.
      if (!column1 || (!raw.empty() && kind.protein())) {
        e.fails = true;
        return e;
      }
      if (raw.empty()) before = kind;
      kind = Kind{};
      Chunk k;
      size_t j = i + 1;
      std::string line;
      for (; j < n && !line_end(d[j]); ++j) line.push_back((char)d[j]);
      k.name = name_of(line);
      i = j;  // the line end (or the end) closes the header
      raw.push_back(k);
      e.resets.push_back(e.all_letters.size());
    } else {
      column1 = false;
      kind.add(c);
      const int code = letter_code(c);
      if (code >= 0) {
        e.all_letters.push_back((char)code);
        if (!raw.empty()) raw.back().letters.push_back((char)code);
      }
    }
  }
  if (raw.empty()) before = kind;
  for (Chunk& k : raw)
    if (!k.letters.empty()) e.chunks.push_back(k);
  if (e.all_letters.empty() || (!raw.empty() && kind.protein()) ||
      (e.chunks.empty() && before.protein())) {
    e.fails = true;
    return e;
  }
  if (e.chunks.empty()) e.chunks.push_back(Chunk{kName, e.all_letters, ""});
  return e;
}

// Base value of an A/C/G/T/U code, -1 for the other letters.
int base_of(char code) {
  switch (code & 15) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: case 7: return 3;
    default: return -1;
  }
}

void count(const std::string& letters, size_t from, size_t to, int64_t* bases, int64_t* tri) {
  int w0 = -1, w1 = -1;
  for (size_t i = from; i < to; ++i) {
    const int x = base_of(letters[i]);
    if (x < 0) continue;
    bases[x] += 1;
    if (w0 >= 0) tri[16 * w0 + 4 * w1 + x] += 1;
    w0 = w1;
    w1 = x;
  }
}

bool starts_with(const uint8_t* d, size_t n, const char* magic, size_t m) {
  return n >= m && std::memcmp(d, magic, m) == 0;
}

// Whole gzip file (members one after the other); false if it is damaged.
bool gunzip(const uint8_t* d, size_t n, std::string* out) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) std::abort();
  z.next_in = const_cast<uint8_t*>(d);
  z.avail_in = (uInt)n;
  unsigned char buf[4096];
  bool ok = false;
  for (;;) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    const int r = inflate(&z, Z_NO_FLUSH);
    out->append((const char*)buf, sizeof buf - z.avail_out);
    if (r == Z_STREAM_END) {
      if (z.avail_in == 0) {
        ok = true;
        break;
      }
      inflateReset(&z);
    } else if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_in > 0)) {
      break;
    }
  }
  inflateEnd(&z);
  return ok;
}

// Whole xz file (streams and padding); false if it is damaged.
bool unxz(const uint8_t* d, size_t n, std::string* out) {
  lzma_stream x = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&x, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) std::abort();
  x.next_in = d;
  x.avail_in = n;
  uint8_t buf[4096];
  lzma_ret r;
  do {
    x.next_out = buf;
    x.avail_out = sizeof buf;
    r = lzma_code(&x, LZMA_FINISH);
    out->append((const char*)buf, sizeof buf - x.avail_out);
  } while (r == LZMA_OK);
  lzma_end(&x);
  return r == LZMA_STREAM_END;
}

// The bytes the reader must see, or false when the file must be refused.
bool content(const uint8_t* d, size_t n, std::string* out) {
  if (starts_with(d, n, "\x1f\x8b", 2)) return gunzip(d, n, out);
  if (starts_with(d, n, "\xfd" "7zXZ\0", 6)) return unxz(d, n, out);
  // Other compressed formats are refused by name.
  if (starts_with(d, n, "\x5d\0", 2) || starts_with(d, n, "\x28\xb5\x2f\xfd", 4) ||
      (starts_with(d, n, "BZh", 3) && n >= 10 && std::memcmp(d + 4, "1AY&SY", 6) == 0))
    return false;
  out->assign((const char*)d, n);
  return true;
}

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "reader result differs from the input: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox_enter();
  gv_exit_throws = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t n) {
  sandbox_write_file(kName, bytes, n);
  SeqData s;
  int64_t basecount[4] = {0, 0, 0, 0};
  int64_t tricount[64] = {};
  int status = -1;
  sandbox_begin();
  try {
    CreateData(kName, &s.data, &s.size, &s.nbchunks, &s.chunkname, &s.chunksize, &s.chunkstart,
               basecount, tricount, nullptr, &s.quality);
  } catch (const KelpExit& x) {
    status = x.status;
  }
  sandbox_end();

  std::string text;
  Expected e;
  if (content(bytes, n, &text)) e = read_directly((const uint8_t*)text.data(), text.size());
  else e.fails = true;
  if (status >= 0) {
    if (!e.fails) mismatch("a valid file was refused");
    if (status != 1) mismatch("an input error did not exit 1");
    return 0;
  }
  if (e.fails) mismatch("an invalid file was accepted");

  if (s.nbchunks != (int32_t)e.chunks.size()) mismatch("chunk count");
  if ((s.quality != nullptr) != e.fastq) mismatch("qualities kept for a FASTA file, or not for FASTQ");
  int64_t start = 0;
  for (int32_t j = 0; j < s.nbchunks; ++j) {
    const Chunk& k = e.chunks[j];
    if (s.chunkstart[j] != start) mismatch("chunk start");
    if (s.chunksize[j] != (int32_t)k.letters.size()) mismatch("chunk size");
    if (std::memcmp(s.data + start, k.letters.data(), k.letters.size()) != 0)
      mismatch("chunk letters");
    if (e.fastq && std::memcmp(s.quality + start, k.quality.data(), k.quality.size()) != 0)
      mismatch("chunk qualities");
    // A NUL byte in a header ends the name as every later stage sees it.
    if (std::strcmp(s.chunkname[j], k.name.c_str()) != 0) mismatch("chunk name");
    start += s.chunksize[j];
  }

  // Letters before the first header may or may not count in the totals, but
  // size and counts must agree on one of the two readings.
  const int64_t all = (int64_t)e.all_letters.size();
  int64_t b_all[4] = {}, t_all[64] = {}, b_chunks[4] = {}, t_chunks[64] = {};
  size_t from = 0;
  for (size_t r : e.resets) {
    count(e.all_letters, from, r, b_all, t_all);
    from = r;
  }
  count(e.all_letters, from, e.all_letters.size(), b_all, t_all);
  for (const Chunk& k : e.chunks) count(k.letters, 0, k.letters.size(), b_chunks, t_chunks);
  const bool as_all = s.size == all && std::memcmp(basecount, b_all, sizeof b_all) == 0 &&
                      std::memcmp(tricount, t_all, sizeof t_all) == 0;
  const bool as_chunks = s.size == start && std::memcmp(basecount, b_chunks, sizeof b_chunks) == 0 &&
                         std::memcmp(tricount, t_chunks, sizeof t_chunks) == 0;
  if (!as_all && !as_chunks) mismatch("size, base or trinucleotide counts");

  for (int32_t j = 0; j < s.nbchunks; ++j)
    if (s.chunkname[j] != kName) std::free(s.chunkname[j]);
  std::free(s.chunkname);
  std::free(s.chunksize);
  std::free(s.chunkstart);
  std::free(s.quality);
  std::free(s.data);
  return 0;
}
