// Reading a few bytes as an input file, for the reader's unit tests.
#include "reader_fixture.h"

#include <unistd.h>

#include <cstdio>

// Helpers that turn bytes in memory into a temporary file, run CreateData on it and check the
// outcome. A successful read happens in this process with standard error captured, and fills a
// Read that owns the results. An expected refusal runs in a child process instead, because
// CreateData then ends the process. Both ways create the file through write_file and delete it
// afterwards.
std::string write_file(const std::string& bytes) {
  static int serial = 0;
  // The process id keeps test processes running side by side apart, and the counter separates
  // calls within one process.
  const std::string path = ::testing::TempDir() + "kelp_fasta_" +
                           std::to_string(getpid()) + "_" + std::to_string(serial++) + ".fa";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void read(const std::string& bytes, Read* r, std::string* warnings, bool all) {
  r->path = write_file(bytes);
  // The counts land in arrays inside the Read, so its destructor has nothing to free for them.
  r->s.basecount = r->base;
  r->s.tricount = r->tri;
  ::testing::internal::CaptureStderr();
  CreateData(r->path.c_str(), &r->s.data, &r->s.size, &r->s.nbchunks, &r->s.chunkname,
             &r->s.chunksize, &r->s.chunkstart, r->base, r->tri, all ? &r->s.idlength : nullptr,
             all ? &r->s.quality : nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (warnings) *warnings = err;
  std::remove(r->path.c_str());
}

void expect_back_to_back(const Read& r, const std::string& what) {
  int64_t total = 0;
  for (int32_t j = 0; j < r.s.nbchunks; ++j) {
    EXPECT_EQ(r.s.chunkstart[j], total) << what;
    total += r.s.chunksize[j];
  }
  EXPECT_EQ(r.s.size, total) << what;
}

namespace {

// `text` as a regular expression that matches exactly it.
std::string regex_quote(const std::string& text) {
  std::string r = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) r += '\\';
    r += c;
  }
  return r + "$";
}

}  // namespace

void expect_refused(const std::string& bytes, std::string err, const std::string& what) {
  const std::string path = write_file(bytes);
  for (size_t at; (at = err.find("FILE")) != std::string::npos;) err.replace(at, 4, path);
  // Only the child runs the block and exits. The parent therefore still has to remove the file
  // below, and the file must exist until the child has ended.
  EXPECT_EXIT(
      {
        Read r;
        r.path = path;
        CreateData(path.c_str(), &r.s.data, &r.s.size, &r.s.nbchunks, &r.s.chunkname,
                   &r.s.chunksize, &r.s.chunkstart, r.base, r.tri, &r.s.idlength, &r.s.quality);
      },
      ::testing::ExitedWithCode(1), regex_quote(err))
      << what;
  std::remove(path.c_str());
}
