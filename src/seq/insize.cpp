/*
 * Estimates how many letters a sequence file will give without decoding it whole, and how many
 * extra bytes reading it takes. The leading bytes select how the decoded size is found, and a
 * sample of decoded text then scales that size down to letters. The size helpers move the position
 * of the FILE they are given, while the sampling opens the file afresh through the input stream.
 */
#include "seq/insize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <lzma.h>
#include <sys/stat.h>

#include "seq/instream.h"

namespace {

// The uncompressed size recorded in the index of a single xz stream, 0 when
// it cannot be read that way (padding, several streams).
int64_t xz_size(FILE* f, int64_t file_size) {
  uint8_t footer[LZMA_STREAM_HEADER_SIZE];
  if (file_size < 2 * LZMA_STREAM_HEADER_SIZE || std::fseek(f, -LZMA_STREAM_HEADER_SIZE, SEEK_END) != 0 ||
      std::fread(footer, 1, sizeof footer, f) != sizeof footer)
    return 0;
  lzma_stream_flags flags;
  if (lzma_stream_footer_decode(&flags, footer) != LZMA_OK) return 0;
  // The footer records the length of the index, which lies directly before it, so the index can be
  // read from the end.
  const int64_t index_size = (int64_t)flags.backward_size;
  // Checked before the buffer is allocated: an index that cannot fit beside the stream's header
  // and footer is refused.
  if (index_size <= 0 || index_size + 2 * LZMA_STREAM_HEADER_SIZE > file_size) return 0;
  std::vector<uint8_t> buf((size_t)index_size);
  if (std::fseek(f, -(long)(LZMA_STREAM_HEADER_SIZE + index_size), SEEK_END) != 0 ||
      std::fread(buf.data(), 1, buf.size(), f) != buf.size())
    return 0;
  lzma_index* index = nullptr;
  uint64_t memlimit = UINT64_MAX;
  size_t pos = 0;
  if (lzma_index_buffer_decode(&index, &memlimit, nullptr, buf.data(), &pos, buf.size()) != LZMA_OK)
    return 0;
  const int64_t size = (int64_t)lzma_index_uncompressed_size(index);
  lzma_index_end(index, nullptr);
  return size;
}

int64_t gzip_size(FILE* f, int64_t file_size) {
  uint8_t tail[4];
  if (file_size >= 18 && std::fseek(f, -4, SEEK_END) == 0 && std::fread(tail, 1, 4, f) == 4) {
    // Little-endian; the top byte is widened first, as shifting it within an int could reach the
    // sign bit.
    const int64_t isize = tail[0] | tail[1] << 8 | tail[2] << 16 | (int64_t)tail[3] << 24;
    // A last member of a bgzip file is empty, and ISIZE wraps at 4 GiB.
    if (isize >= 2 * file_size) return isize;
  }
  return 3 * file_size;
}

// Letters per decoded byte in the first 64 KiB: header lines and line
// ends are not letters.
double letter_share(const char* name) {
  InStream* s = instream_open(name);
  int64_t bytes = 0, letters = 0;
  // Both flags outlive a block, so a header line cut by a block boundary is still skipped. For
  // example, ">s", "ACGT" and their two line ends give 4 letters in 8 bytes, a share of 0.5.
  bool header = false, line_start = true;
  const unsigned char* p = nullptr;
  for (size_t n; bytes < 65536 && (n = instream_next(s, &p)) > 0;) {
    for (size_t i = 0; i < n && bytes < 65536; ++i, ++bytes) {
      const unsigned char c = p[i];
      if (line_start) header = c == '>' || c == '@' || c == '#' || c == ':' || c == '+';
      line_start = c == '\n';
      if (!header && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) letters += 1;
    }
  }
  instream_close(s);
  return bytes > 0 ? (double)letters / (double)bytes : 0.0;
}

}  // namespace

namespace {

enum class Kind { Plain, Gzip, Xz, Other };

Kind kind_of(const char* name, int64_t* size) {
  struct stat st;
  // Standard input and pipes are turned away unopened, so none of their bytes are consumed; size
  // then stays as the caller set it.
  if (std::strcmp(name, "-") == 0 || stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return Kind::Other;
  *size = (int64_t)st.st_size;
  FILE* f = std::fopen(name, "rb");
  if (!f) return Kind::Other;
  uint8_t magic[6] = {0};
  const size_t got = std::fread(magic, 1, sizeof magic, f);
  std::fclose(f);
  if (got >= 2 && magic[0] == 0x1f && magic[1] == 0x8b) return Kind::Gzip;
  // The literal is split because the 7 would otherwise be read as part of the hex escape.
  if (got == 6 && std::memcmp(magic, "\xFD" "7zXZ\0", 6) == 0) return Kind::Xz;
  return Kind::Plain;
}

}  // namespace

int64_t ReadingExtraBytes(const char* name, int64_t letters) {
  int64_t size = 0;
  switch (kind_of(name, &size)) {
    case Kind::Plain: return std::max<int64_t>(0, size - letters);
    // With 200 MiB of letters this gives 100 + 64 = 164 MiB.
    case Kind::Xz: return letters / 2 + (int64_t(64) << 20);
    default: return letters / 2 + (int64_t(1) << 20);
  }
}

int64_t EstimateLetters(const char* name) {
  if (std::strcmp(name, "-") == 0) return 0;
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  uint8_t magic[6] = {0};
  const size_t got = std::fread(magic, 1, sizeof magic, f);
  int64_t size = (int64_t)st.st_size;
  if (got >= 2 && magic[0] == 0x1f && magic[1] == 0x8b)
    size = gzip_size(f, size);
  else if (got == 6 && std::memcmp(magic, "\xFD" "7zXZ\0", 6) == 0)
    size = xz_size(f, size);
  std::fclose(f);
  // An xz index that could not be read arrives here as 0 and falls back to four times the
  // compressed size; an empty file stays at 0.
  if (size <= 0) size = 4 * (int64_t)st.st_size;
  return (int64_t)((double)size * letter_share(name));
}
