// Seed patterns: '#' match, '@' match or transition, '-' joker.
#pragma once
#include <cstdint>
#include <string>
#include "core/params.h"
#include "seq/fasta.h"
#include "seq/tandem.h"

// Heaviest seed accepted by -p, in bits: keys are 32-bit words.
constexpr int32_t KELP_MAX_SEED_WEIGHT = 32;

// The two default patterns, set at start-up (already normal and sorted).
void SetDefaultSeeds();
// -p / --pattern met in the argument loop: `option` is the option text,
// `value` the next argument or null when the option was the last one.
// Returns the argument error's text, empty when the patterns are taken;
// on an error the table holds the pieces taken so far, as the usage
// screen written with the error shows them.
std::string ParsePatternOption(const char* option, const char* value);
void PrepareSeeds();

// Seed key of seed s over the `gp_seed_span[s]` letters starting at x.
// Returns false when a letter of the span (jokers included) is not indexable.
// One definition shared by the index and the scanners.
inline bool seed_key(int s, const uint8_t* x, uint32_t* key) {
  const char* m = gp_motif[s];
  const int32_t span = gp_seed_span[s];
  uint32_t k = 0;
  for (int32_t j = 0; j < span; ++j) {
    const uint8_t c = x[j];
    if (not_indexable[c]) return false;
    if (m[j] == '#')
      k = (k << 2) | (uint32_t)nucleotide_value[c];
    else if (m[j] == '@')
      k = (k << 1) | ((uint32_t)nucleotide_value[c] & 1u);
  }
  *key = k;
  return true;
}
