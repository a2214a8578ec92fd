// Tandem-repeat masking for seeding (-R): a hidden Markov model with one
// background state and one repeat state per period, whose posterior marks
// the letters that may not start a seed. The letters themselves are kept:
// seeds read a copy in which masked letters are N.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int32_t kTandemMaxPeriod = 100;
// Repeat states in whole vectors of 8 lanes; the padding states never start.
constexpr int32_t kTandemStates = (kTandemMaxPeriod + 7) / 8 * 8;

struct TandemModel {
  // ratio[x][y]: emission of letter class x in a repeat state whose letter
  // one period back has class y, over the background emission of x.
  // Classes: 0..3 A C G T, 4 any other letter, 5 before the chunk's start.
  float ratio[6][8] = {};
  float start[kTandemStates] = {};  // background -> repeat of period k + 1
  float live[kTandemStates] = {};   // 1 for a period, 0 for the padding
  float stay_background = 0.0f;
  float stay_repeat = 0.0f;
  float end_repeat = 0.0f;
};

// The model for a scoring matrix (its A/C/G/T part), its ungapped lambda
// and the base frequencies of the sequences to mask.
TandemModel MakeTandemModel(const int32_t* const* substitution, double lambda,
                            const double frequency[4]);

// The vector kernel where the processor has it; both give the same bits.
enum class TandemKernel { best, plain };

// mask[i] = 1 where letter i of the n letter codes lies in a repeat with a
// posterior probability of at least one half, else 0. Returns the number
// of masked letters. The same letters give the same mask on any thread.
int64_t TandemMask(const TandemModel& model, const uint8_t* letters, int64_t n, uint8_t* mask,
                   TandemKernel kernel = TandemKernel::best);

// Masks every chunk of `seq` on up to `threads` threads: a copy of its
// letters in which masked letters are N. *masked receives their number.
uint8_t* MaskedCopy(const SeqData& seq, const TandemModel& model, int32_t threads,
                    int64_t* masked);
// Seeds read letters[i] of from[0 .. size) at to[i]; set before the
// workers start.
void AddSeedView(const uint8_t* from, int64_t size, const uint8_t* to);

// Letters masked in the first and in the second data set (the same set for
// one file), for the run summary.
extern int64_t gv_repeat_masked[2];

// The letters seeds read in place of `letters`: the same offset in the
// masked copy when `letters` lies in a masked data set, else `letters`.
const uint8_t* SeedLetters(const uint8_t* letters);
