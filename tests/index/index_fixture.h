// Shared helpers of the seed and index tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/params.h"
#include "index/seeds.h"
#include "seq/fasta.h"

// Letter codes of a text of sequence letters.
inline std::vector<uint8_t> codes(const std::string& letters) {
  std::vector<uint8_t> v;
  for (char c : letters) v.push_back((uint8_t)letter_code((unsigned char)c));
  return v;
}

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
