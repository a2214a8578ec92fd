// -p auto: the seeds fitted to the search space (query letters times
// subject letters). Below the bound the default pair; above it, of the
// stored sets as sensitive as the default pair at the run's rates, the one
// of least modelled processor time: a key read per subject letter and
// seed, and a chance hit, each at its measured cost.
#pragma once
#include <cstdint>
#include <string>

// A pair of 8.4 Mb genomes.
constexpr double kAutoSpaceBound = 70368744177664.0;  // 2^46
// Runs this far above the bound without -p auto are told what it would save.
constexpr double kAutoWarnFactor = 8.0;
// Lengths of the sensitivity model (columns), as in the stored table.
constexpr int32_t kAutoLengthCount = 2;

struct AutoSeedChoice {
  double space = 0;           // query letters x subject letters
  int64_t query_letters = 0, subject_letters = 0;  // the letters counted
  bool heavy = false;         // false: the default pair
  int32_t set = -1;           // heavy set taken (kAutoSets)
  int32_t count = 0;          // its first seeds taken
  bool reaches = true;        // false: no set that fits is as sensitive as the default pair
  bool fits = true;           // false: no set's index fits the memory plan (default pair)
  int32_t bits = 0;           // their key size
  double chance_default = 0;  // chance hits of the default pair, per strand
  double chance = 0;          // chance hits of the chosen seeds, per strand
  // Modelled processor seconds per strand: key reads and chance hits.
  double cost_default = 0, cost = 0;
  // Modelled sensitivity at each length of the model.
  double sensitivity_default[kAutoLengthCount] = {}, sensitivity[kAutoLengthCount] = {};
};

// The choice of this run (heavy false without -p auto); set by the driver
// before any worker starts.
extern AutoSeedChoice gv_auto_seeds;
// The share of substitutions that are transitions in the sensitivity model.
double AutoTransitionShare();
// The alignment length of the model's k-th sensitivity.
int32_t AutoModelLength(int32_t k);

// Whether the memory plan holds the query's key index for `count` seeds
// of `bits` bits.
using AutoSetFits = bool (*)(int32_t bits, int32_t count);

// A stored set as the rule weighs it, with the seeds it would take.
struct AutoCandidate {
  int32_t count = 0;       // seeds taken
  bool reaches = false;    // as sensitive as the default pair at every length
  bool fits = true;        // its index within the memory limit
  double cost = 0;         // modelled processor time
  double shortfall = 0;    // how far below the default pair at its worst length
};
// Of the candidates that fit and reach, the one of least cost; when none
// reaches, the one that falls least short, then of least cost; ties go to
// fewer seeds, then to the earlier. -1 when none fits.
int32_t PickAutoCandidate(const AutoCandidate* candidates, int32_t n);

// Chance hits per strand: space x sum of 2^-weight over the seeds, a '#'
// meeting its letter by chance with probability 1/4, a '@' with 1/2.
// `fits` null: every set fits.
AutoSeedChoice ChooseAutoSeeds(int64_t query_letters, int64_t subject_letters, int32_t mutations,
                               int32_t indels, AutoSetFits fits);
// The chosen seeds as a -p argument (empty for the default pair).
std::string AutoSeedPatterns(const AutoSeedChoice& choice);
// True while the seed table is the default pair.
bool DefaultSeedTable();
