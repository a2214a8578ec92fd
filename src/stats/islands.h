// The local alignment of two random sequences behind the gapped estimate, on
// SIMD lanes along the anti-diagonals: every cell takes exactly the value
// and the start cell of the row-by-row programme in stats/gapped.cpp, which
// stays the reference, and each island keeps the peak cell that programme
// keeps (the first in row order among its best ones).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

struct IslandPeak {
  int64_t peak;
  int32_t len1, len2;  // extent from the start to the first peak cell
};

// The islands of a (n1 letters, codes 0..3) against b reaching `cutoff`,
// keyed by their start cell i0 * (n2 + 1) + j0, under score[a][b] and the
// gap costs go, ge; false, with nothing filled, when the processor lacks the
// lanes or the lengths or costs do not fit their 32-bit cells.
bool VectorIslands(const int32_t score[4][4], int32_t go, int32_t ge,
                   const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                   int64_t cutoff, std::unordered_map<uint64_t, IslandPeak>* islands);

// Whether the estimate may use VectorIslands (it does by default); for the
// tests, which compare both programmes. Never while an estimate runs.
void UseVectorIslands(bool on);
bool VectorIslandsInUse();
