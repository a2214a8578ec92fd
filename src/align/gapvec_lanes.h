// What the vector gap-score kernels share with their dispatcher: the
// substitution tables, one prepared call, and an entry point per
// instruction set (each compiled in its own file for its own target).
#pragma once
#include <cstdint>

// Substitution scores as bytes, one row of 16 per fixed letter code, looked
// up by the low four bits of the other letter (the matrix must not tell
// upper from lower case for that).
struct GapTables {
  alignas(16) int8_t row[32][16];  // row[c][x] = sigma(c, x): c in sequence 1
  alignas(16) int8_t col[32][16];  // col[c][x] = sigma(x, c): c in sequence 2
  int32_t largest = 0;             // largest absolute substitution score
  bool usable = false;             // case-blind and every score in a byte
};

// One call, its letters copied with padding so that a row's 16-byte loads
// stay inside them. L holds the longer region (sequence 1 when the lengths
// are equal), S the shorter one.
struct GapCall {
  const uint8_t* L;
  const uint8_t* S;
  int32_t lenL, lenS;
  bool longer1;  // L is the sequence 1 region
  int32_t extra, delta;
  int32_t floor;      // -bound
  int32_t forbidden;  // band column whose cells pair a letter with itself, or -1
  int32_t go, ge;
  const GapTables* tables;
};

// Returns the end-corner score, or floor when the band dies.
namespace gapvec_sse41 {
int32_t gap_lanes(const GapCall& c);
}
namespace gapvec_avx2 {
int32_t gap_lanes(const GapCall& c);
// Two calls without a forbidden column, each of at most 16 lanes above the
// anchor and 8 below it, scored at once: out[i] is gap_lanes(c[i]).
void gap_lanes_pair(const GapCall* c, int32_t* out);
}
