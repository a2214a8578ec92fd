// Ungapped scores, banded gap scores and the four x-drop extensions.
#pragma once
#include <cstdint>

#include "core/params.h"

struct Feature;

constexpr int32_t NEG_SCORE = -1056964608;  // 0xC1000000: adding a cost never overflows

// Whether equal indices of seq1 and seq2 are one letter, which no routine
// scores against itself: only in the self-comparison of a one-chunk file,
// where both are one buffer. A chunk of a larger file shares the buffer with
// itself too, but is compared as its own copy.
inline bool same_positions(const uint8_t* seq1, const uint8_t* seq2) {
  return gp_self_chunk != 0 && seq1 == seq2;
}

int32_t ungapped_score(const uint8_t* seq1, int32_t p1, const uint8_t* seq2, int32_t p2,
                       int32_t n);
int32_t banded_gap_score(const uint8_t* seq1, int32_t p1, int32_t len1, const uint8_t* seq2,
                         int32_t p2, int32_t len2, int32_t bound, Feature* f);
void right_greedy_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                            int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                            int32_t* xend, int32_t* yend);
void left_greedy_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                           int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                           int32_t* xstart, int32_t* ystart);
// The same, for a seq2 chunk of L2 letters: the diagonals below the anchor
// read up to delta - 1 letters after y0, and a walk ends at the chunk end.
// (The right extension needs no such bound: seq2 is its chunk's start.)
void left_greedy_extension_within(const uint8_t* seq1, int32_t x0, int32_t len1,
                                  const uint8_t* seq2, int32_t y0, int32_t len2, int32_t L2,
                                  int32_t xdrop, int32_t* best, int32_t* xstart,
                                  int32_t* ystart);
void right_banded_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                            int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                            int32_t* xend, int32_t* yend, Feature* f);
void left_banded_extension(const uint8_t* seq1, int32_t x0, int32_t len1, const uint8_t* seq2,
                           int32_t y0, int32_t len2, int32_t xdrop, int32_t* best,
                           int32_t* xstart, int32_t* ystart, Feature* f);
