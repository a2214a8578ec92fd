// Reading a few bytes as an input file, for the reader's unit tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "seq/fasta.h"

struct Read {
  std::string path;
  SeqData s;
  int64_t base[4] = {0, 0, 0, 0};
  int64_t tri[64] = {};

  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int32_t j = 0; j < s.nbchunks; ++j) v.push_back(s.chunkname[j]);
    return v;
  }
  // The letters of chunk j, back as upper/lower-case text.
  std::string chunk(int32_t j) const {
    std::string t;
    for (int32_t i = 0; i < s.chunksize[j]; ++i) t += nucleotide_letters[s.data[s.chunkstart[j] + i]];
    return t;
  }
  std::vector<std::string> chunks() const {
    std::vector<std::string> v;
    for (int32_t j = 0; j < s.nbchunks; ++j) v.push_back(chunk(j));
    return v;
  }
  // The quality characters of each chunk.
  std::vector<std::string> qualities() const {
    std::vector<std::string> v;
    for (int32_t j = 0; j < s.nbchunks; ++j)
      v.emplace_back((const char*)s.quality + s.chunkstart[j], (size_t)s.chunksize[j]);
    return v;
  }
  ~Read() {
    for (int32_t j = 0; j < s.nbchunks; ++j)
      if (s.chunkname[j] != path.c_str()) std::free(s.chunkname[j]);
    std::free(s.chunkname);
    std::free(s.chunksize);
    std::free(s.chunkstart);
    std::free(s.idlength);
    std::free(s.quality);
    std::free(s.data);
  }
};

// A new temporary file holding `bytes`; returns its path.
std::string write_file(const std::string& bytes);

// Reads `bytes` as a file; the warnings it writes go to `warnings`. With
// `all`, the identifier lengths and the qualities are asked for too.
void read(const std::string& bytes, Read* r, std::string* warnings = nullptr, bool all = false);

// The chunks follow each other without gaps and make up `size`.
void expect_back_to_back(const Read& r, const std::string& what);

// Reading `bytes` ends the process with exit status 1 and exactly `err` on
// standard error, where FILE stands for the file's name.
void expect_refused(const std::string& bytes, std::string err, const std::string& what);
