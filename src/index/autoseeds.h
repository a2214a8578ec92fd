// -p auto: the seeds fitted to the search space (query letters times
// subject letters). Chance seed hits grow as that product over 2^weight;
// below the bound the default pair keeps them at the rate a bacterial pair
// has, above it heavier seeds, more of them, keep the per-letter rate near
// that one while keeping the default pair's sensitivity.
#pragma once
#include <cstdint>
#include <string>

// A pair of 8.4 Mb genomes.
constexpr double kAutoSpaceBound = 70368744177664.0;  // 2^46
// Runs this far above the bound without -p auto are told what it would save.
constexpr double kAutoWarnFactor = 8.0;

struct AutoSeedChoice {
  double space = 0;           // query letters x subject letters
  int64_t query_letters = 0, subject_letters = 0;  // the letters counted
  bool heavy = false;         // false: the default pair
  int32_t set = -1;           // heavy set taken (kAutoSets)
  int32_t count = 0;          // its first seeds taken
  bool reaches = true;        // false: the whole set is less sensitive than the default pair
  int32_t bits = 0;           // their key size
  double chance_default = 0;  // chance hits of the default pair, per strand
  double chance = 0;          // chance hits of the chosen seeds, per strand
};

// The choice of this run (heavy false without -p auto); set by the driver
// before any worker starts.
extern AutoSeedChoice gv_auto_seeds;
// The share of substitutions that are transitions in the sensitivity model.
double AutoTransitionShare();

// Chance hits per strand: space x sum of 2^-weight over the seeds, a '#'
// meeting its letter by chance with probability 1/4, a '@' with 1/2.
AutoSeedChoice ChooseAutoSeeds(int64_t query_letters, int64_t subject_letters, int32_t mutations,
                               int32_t indels);
// The chosen seeds as a -p argument (empty for the default pair).
std::string AutoSeedPatterns(const AutoSeedChoice& choice);
// True while the seed table is the default pair.
bool DefaultSeedTable();
