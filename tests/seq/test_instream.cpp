// Input streams: every shape of gzip and xz file gives back the original
// bytes, across many decoder blocks; only a plain file's size bounds them
// before the end.
#include <gtest/gtest.h>

#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "seq/insize.h"
#include "seq/instream.h"

namespace {

// A FASTA text of about `n` bytes from a fixed generator.
std::string fasta_text(size_t n) {
  std::string t;
  uint32_t x = 12345;
  int chunk = 0;
  // The size is checked before each header and each line, so the text ends on a whole line and can
  // run up to 60 bytes past `n`.
  while (t.size() < n) {
    t += ">chunk" + std::to_string(chunk++) + " some description\n";
    for (int line = 0; line < 200 && t.size() < n; ++line) {
      for (int i = 0; i < 60; ++i) {
        // Unsigned arithmetic wraps, so the text is the same on every run. The letter is taken
        // from the high bits because the low bits of such a generator repeat after short cycles.
        x = x * 1103515245u + 12345u;
        t += "ACGTacgtNR"[(x >> 16) % 10];
      }
      t += '\n';
    }
  }
  return t;
}

// One gzip member; `extra` adds a header extra field as bgzip writes.
std::string gzip_member(const std::string& data, bool extra = false) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header h{};
  // Two id bytes, the payload length 2 with its low byte first, then the payload, left at zero
  // whatever the size of the member.
  unsigned char field[6] = {'B', 'C', 2, 0, 0, 0};
  if (extra) {
    h.extra = field;
    h.extra_len = sizeof field;
    // Has to come after deflateInit2 and before the first deflate. zlib keeps the pointer, so `h`
    // and `field` must outlive the writing of the header.
    deflateSetHeader(&z, &h);
  }
  // Room for the worst case, since the single Z_FINISH call below must reach Z_STREAM_END without
  // a second buffer.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = (Bytef*)data.data();
  z.avail_in = (uInt)data.size();
  z.next_out = (Bytef*)out.data();
  z.avail_out = (uInt)out.size();
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string xz_stream(const std::string& data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  // Both the start offset and the result: the encoder writes from here and moves it past the last
  // byte written.
  size_t pos = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, (const uint8_t*)data.data(),
                                    data.size(), (uint8_t*)out.data(), &pos, out.size()),
            LZMA_OK);
  out.resize(pos);
  return out;
}

std::string write_file(const std::string& bytes) {
  // With the process id, the counter keeps names apart between calls and between test processes
  // running at once. The caller removes the file.
  static int serial = 0;
  const std::string path = ::testing::TempDir() + "kelp_instream_" + std::to_string(getpid()) +
                           "_" + std::to_string(serial++);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

std::string read_all(InStream* s) {
  std::string t;
  const unsigned char* b = nullptr;
  for (size_t n; (n = instream_next(s, &b)) != 0;) t.append((const char*)b, n);
  return t;
}

struct Shape {
  const char* name;
  // A plain function pointer, so the lambdas in kShapes cannot capture anything.
  std::string (*make)(const std::string&);
};

// The last part may be shorter than `part`; empty input gives no parts at all, not one empty
// member.
std::string cut_into(const std::string& d, size_t part, std::string (*each)(const std::string&)) {
  std::string out;
  for (size_t i = 0; i < d.size(); i += part) out += each(d.substr(i, part));
  return out;
}

const Shape kShapes[] = {
    {"plain", [](const std::string& d) { return d; }},
    {"gzip", [](const std::string& d) { return gzip_member(d); }},
    {"gzip members of 1000 bytes",
     [](const std::string& d) { return cut_into(d, 1000, [](const std::string& p) { return gzip_member(p); }); }},
    {"gzip with empty members",
     [](const std::string& d) {
       // Empty members at the start, middle and end: one that decodes to nothing must not show up
       // as a 0 from instream_next, which means the end of the data.
       return gzip_member("") + gzip_member(d.substr(0, 70000)) + gzip_member("") +
              gzip_member(d.substr(70000)) + gzip_member("");
     }},
    {"bgzip blocks",
     [](const std::string& d) {
       return cut_into(d, 65280, [](const std::string& p) { return gzip_member(p, true); }) +
              gzip_member("", true);
     }},
    {"xz", [](const std::string& d) { return xz_stream(d); }},
    {"xz streams with padding",
     [](const std::string& d) {
       // The xz format allows zero padding after a stream only in multiples of four bytes, hence 4
       // and 12.
       return xz_stream(d.substr(0, 100000)) + std::string(4, '\0') + xz_stream(d.substr(100000)) +
              std::string(12, '\0');
     }},
};

TEST(InStream, EveryShapeGivesTheOriginalBytes) {
  const std::string text = fasta_text(300000);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string bytes = shape.make(text);
    const std::string path = write_file(bytes);
    InStream* s = instream_open(path.c_str());
    const unsigned char* b = nullptr;
    ASSERT_GT(instream_next(s, &b), 0u);
    // Known at once for a plain file only: the decoded size is not.
    EXPECT_EQ(instream_size_bound(s), bytes == text ? (int64_t)text.size() : -1);
    instream_close(s);
    // Opened afresh because the call above has already used up the first block.
    s = instream_open(path.c_str());
    EXPECT_EQ(read_all(s), text);
    EXPECT_EQ(instream_next(s, &b), 0u);  // stays at the end
    instream_close(s);
    std::remove(path.c_str());
  }
}

// The "\xfd" "7z" literal is split because 7 is a hex digit and would be read as part of the
// escape.
TEST(InStream, ShortFilesAreReadAsTheyAre) {
  // Too short to hold a magic number, or starting like one.
  for (const std::string& bytes : {std::string(""), std::string("A"), std::string("\x1f"),
                                  std::string("\xfd" "7z"), std::string(">a\nAC\n")}) {
    const std::string path = write_file(bytes);
    InStream* s = instream_open(path.c_str());
    EXPECT_EQ(read_all(s), bytes);
    instream_close(s);
    std::remove(path.c_str());
  }
}

TEST(InStream, DamagedDataEndsTheRunWithTheFileName) {
  const std::string text = fasta_text(200000);
  const std::string gz = gzip_member(text);
  const std::string xz = xz_stream(text);
  struct Case {
    std::string bytes;
    // A regular expression, which is why the parentheses of the zlib message are escaped.
    const char* message;
  } cases[] = {
      {gz.substr(0, gz.size() / 2), "truncated gzip data"},
      {gz.substr(0, gz.size() - 1), "truncated gzip data"},
      {gz + "junk", "corrupt gzip data \\(incorrect header check\\)"},
      {xz.substr(0, xz.size() / 2), "truncated xz data"},
      {xz + std::string(16, 'x'), "corrupt xz data"},
      {xz.substr(0, 200) + std::string(300, 'x') + xz.substr(500), "corrupt xz data"},
  };
  // Cutting one byte loses only the end of the gzip trailer, so all letters decode and the cut
  // must still be noticed. The last case replaces 300 bytes by as many others, so the length stays
  // right and only the content is wrong.
  for (const Case& c : cases) {
    const std::string path = write_file(c.bytes);
    EXPECT_EXIT(
        {
          InStream* s = instream_open(path.c_str());
          read_all(s);
        },
        ::testing::ExitedWithCode(1),
        std::string("\\* Error : unable to read \"") + path + "\": " + c.message);
    // Removed here in the parent, as the child of EXPECT_EXIT ends inside read_all.
    std::remove(path.c_str());
  }
}

}  // namespace

// The letters a file will give, from its size before it is read: exact
// sizes for plain, xz and one gzip member; for blocked gzip, whose last
// member is empty, a multiple of the compressed size.
TEST(EstimateLetters, FromTheFileSize) {
  const std::string text = fasta_text(600000);
  int64_t letters = 0;
  bool header = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Decided at the first character of a line and kept until the next line, so the letters of a
    // description are not counted.
    if (i == 0 || text[i - 1] == '\n') header = text[i] == '>';
    if (!header && text[i] != '\n') letters += 1;
  }
  // Bounds are ratios to the true letter count. A full chunk has 12000 letters in 12200 bytes of
  // lines plus a header of some 25, so line ends and headers make up about 1.9 % on top of the
  // letters.
  const struct {
    const char* what;
    std::string bytes;
    double low, high;
  } cases[] = {
      {"plain", text, 0.97, 1.03},
      {"xz", xz_stream(text), 0.97, 1.03},
      {"gzip", gzip_member(text), 0.97, 1.03},
      {"bgzip", cut_into(text, 65280, [](const std::string& p) { return gzip_member(p, true); }) +
                    gzip_member("", true),
       0.5, 2.0},
  };
  for (const auto& c : cases) {
    const std::string path = write_file(c.bytes);
    const double e = (double)EstimateLetters(path.c_str());
    EXPECT_GE(e, c.low * (double)letters) << c.what;
    EXPECT_LE(e, c.high * (double)letters) << c.what;
    std::remove(path.c_str());
  }
  // Where there is no file size to go by, the estimate is 0.
  EXPECT_EQ(EstimateLetters("-"), 0);
  EXPECT_EQ(EstimateLetters("/dev/null"), 0);
}
