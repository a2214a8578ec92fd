// Shared helpers of the seed and index tests.
#pragma once
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/records.h"

#include "core/params.h"
#include "index/seeds.h"
#include "seq/fasta.h"

// Letter codes of a text of sequence letters.
inline std::vector<uint8_t> codes(const std::string& letters) {
  std::vector<uint8_t> v;
  for (char c : letters) v.push_back((uint8_t)letter_code((unsigned char)c));
  return v;
}

// Random letters of A, C, G, T from a fixed seed.
inline std::string random_dna(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "ACGT"[g() % 4];
  return s;
}

// Chunks laid out back to back as the reader lays out a file, with the
// SeqData that describes them (no names, no counts).
struct SubjectLetters {
  std::vector<uint8_t> letters;
  std::vector<int32_t> sizes;
  std::vector<int64_t> starts;
  std::vector<char*> names;
  SeqData data;
  explicit SubjectLetters(const std::vector<std::string>& chunks) {
    for (const std::string& c : chunks) {
      starts.push_back((int64_t)letters.size());
      sizes.push_back((int32_t)c.size());
      const std::vector<uint8_t> x = codes(c);
      letters.insert(letters.end(), x.begin(), x.end());
    }
    static char name[] = "s";
    names.assign(chunks.size(), name);
    data.data = letters.data();
    data.size = (int64_t)letters.size();
    data.nbchunks = (int32_t)chunks.size();
    data.chunkname = names.data();
    data.chunksize = sizes.data();
    data.chunkstart = starts.data();
  }
};

// A regular expression matching `text` literally from the start of the
// stream (death-test matchers are regular expressions).
inline std::string literal_prefix(const std::string& text) {
  std::string re = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re;
}

// Every test starts from the default seed table and leaves it behind.
class SeedTableTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultSeeds(); }
  void TearDown() override { SetDefaultSeeds(); }

  std::vector<std::string> motifs() const {
    std::vector<std::string> v;
    for (int32_t i = 0; i < gp_seed_count; ++i) v.push_back(gp_motif[i]);
    return v;
  }
};
