// One diagonal walk of the greedy extension on vector lanes, 16 letters at a
// time, while every letter is A, C, G or T (either case). The scalar walk in
// align/extend.cpp stays the reference: where this one stops (a block with
// another letter, or fewer than 16 letters left) the scalar walk goes on
// from the same state, and every best, end and score is the scalar one.
#pragma once
#include <cstdint>

struct GreedyLanes {
  const uint8_t* a;  // the sequence-1 letter of the walk's first step
  const uint8_t* b;  // the sequence-2 letter of that step
  bool left;         // the letters of later steps lie below (left extension)
  int64_t n;         // steps whose letters may be read
  int64_t s;         // running score before the first step
  int64_t best;      // best score so far
  int32_t xdrop;
};

struct GreedyLanesEnd {
  int64_t done = 0;      // steps taken; when `ended`, the step that fell below -xdrop
  bool ended = false;    // the walk is over at step `done`
  int64_t best_at = -1;  // step of the last new best, -1 when none
  int64_t s = 0;         // running score after step done - 1 (when not ended)
  int64_t best = 0;
};

// Walks whole blocks of 16 steps; false, with nothing done, when the
// processor or the scoring does not allow the lanes.
bool greedy_lanes(const GreedyLanes& w, GreedyLanesEnd* end);

// The diagonals after the first all start their walks at one step with the
// same best: away from an alignment most of them fall below -xdrop within a
// few steps and change nothing. Their first blocks are independent, so
// they are scored together rather than one after the other.
struct GreedyFan {
  const uint8_t* a;   // the sequence-1 letter of the shared first step
  const uint8_t* seq2;
  int64_t y;          // the index of its sequence-2 letter on diagonal 0
  bool left;
  const int32_t* k;   // the diagonals, in walk order (y moves by k, or by -k to the left)
  const int64_t* s;   // their running scores before the first step
  int n;              // at most 16, each with 16 steps that may be read
  int64_t best;
  int32_t xdrop;
};
// How many of the first diagonals fall below -xdrop within their first 16
// steps without a new best (0 when the lanes are not in use).
int greedy_lanes_quiet(const GreedyFan& f);

// Whether walks use the lanes (by default when the processor has AVX2 and
// the matrix scores A, C, G, T alike in both cases, within a byte). The
// table is made on the first walk, once the scoring of the run is final;
// for tests, which change the scoring and compare both walks, this remakes
// it from the current scoring (never while a search runs). `narrow` off
// keeps the fan on 16-bit sums whatever the matrix (for tests).
void use_greedy_lanes(bool on, bool narrow = true);
bool greedy_lanes_on();
// The largest pair score of the matrix, any letters (with the lanes on).
int32_t greedy_lanes_top();
