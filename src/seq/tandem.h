// Tandem-repeat masking for seeding (-R): a hidden Markov model with one
// background state and one repeat state per period, whose posterior marks
// the letters that may not start a seed. The letters themselves are kept:
// a bit per letter marks the masked ones, which seeds read as N.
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

// Masks every chunk of `seq` on up to `threads` threads: bit i of the
// returned bitmap is set where letter i is masked (none outside the
// chunks). *masked receives their number.
uint64_t* MaskBits(const SeqData& seq, const TandemModel& model, int32_t threads,
                   int64_t* masked);
// The bitmap of the reverse complement of `seq`, chunk by chunk in place.
uint64_t* ReverseMaskBits(const uint64_t* bits, const SeqData& seq);
// Seeds read letter i of from[0 .. size) as N where bit i of bits is set;
// set before the workers start.
void AddSeedMask(const uint8_t* from, int64_t size, const uint64_t* bits);

// Letters masked in the first and in the second data set (the same set for
// one file), for the run summary.
extern int64_t gv_repeat_masked[2];

// The mask seen from a letter pointer: masked(i) for letters[i].
struct SeedMask {
  const uint64_t* bits = nullptr;  // none: nothing masked
  int64_t at = 0;                  // bit of letters[0]
  bool operator()(int64_t i) const {
    const uint64_t b = (uint64_t)(at + i);
    return bits && ((bits[b >> 6] >> (b & 63)) & 1);
  }
  // Whether one of letters[i .. i + n) is masked.
  bool any(int64_t i, int64_t n) const;
};

// The mask of the data set `letters` lies in, else none.
SeedMask SeedMaskOf(const uint8_t* letters);
