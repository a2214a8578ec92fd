// The banded gap score on 16-bit lanes held in SIMD registers. The band's
// two sides (the anchor column and those above it; the columns below it)
// take at most 32 and 16 lanes; a call whose band, costs or bound do not fit
// is left to the scalar programme, which stays the reference: on every call
// it takes, the vector kernel gives exactly the scalar score.
#pragma once
#include <cstdint>

enum class GapKernel { scalar, sse41, avx2 };

// Scores seq1[p1, p1 + len1) against seq2[p2, p2 + len2) as
// banded_gap_score does, when a vector kernel is in use and the call fits
// its lanes; false otherwise.
bool vector_gap_score(const uint8_t* seq1, int32_t p1, int32_t len1, const uint8_t* seq2,
                      int32_t p2, int32_t len2, int32_t bound, int32_t* score);

// Two calls on the same sequences, scored at once on the AVX2 kernel when
// both fit its paired lanes (at most 16 lanes above the anchor and 8 below
// it, no letter paired with itself): score[i] is what vector_gap_score
// gives for q[i]. False, with nothing scored, otherwise.
struct GapQuery {
  int32_t p1, len1, p2, len2, bound;
  bool operator==(const GapQuery&) const = default;
};
bool vector_gap_score_pair(const uint8_t* seq1, const uint8_t* seq2, const GapQuery* q,
                           int32_t* score);

// The kernel in use: the widest one this processor runs, chosen with its
// tables on the first call, once the scoring of the run is final.
GapKernel gap_kernel();
// Puts k in use and rebuilds its tables from the current scoring (for
// tests, which change the scoring between cases; never while a search
// runs). False, with nothing changed, when this processor lacks k.
bool select_gap_kernel(GapKernel k);
