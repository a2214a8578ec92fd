#include "index/autoseeds.h"

#include <cmath>
#include <cstring>

#include "core/params.h"
#include "index/autoseeds_sets.h"

namespace {

// Grid column for a rate: the first grid value at or above it, so that a
// rate between grid points takes the count of the harder one.
template <size_t N>
int32_t grid_index(const int32_t (&grid)[N], int32_t rate) {
  for (size_t k = 0; k < N; ++k)
    if (grid[k] >= rate) return (int32_t)k;
  return (int32_t)N - 1;
}

}  // namespace

AutoSeedChoice gv_auto_seeds;

double AutoTransitionShare() { return kAutoTransitionShare; }

AutoSeedChoice ChooseAutoSeeds(int64_t query_letters, int64_t subject_letters, int32_t mutations,
                               int32_t indels) {
  AutoSeedChoice c;
  c.query_letters = query_letters;
  c.subject_letters = subject_letters;
  c.space = (double)query_letters * (double)subject_letters;
  c.chance_default = c.space * 2.0 * std::ldexp(1.0, -18);
  c.chance = c.chance_default;
  if (c.space <= kAutoSpaceBound) return c;
  // The default pair's chance hits per letter of a pair at the bound.
  const double per_letter = 2.0 * std::ldexp(1.0, -18) * std::sqrt(kAutoSpaceBound) / 2.0;
  const double budget = per_letter * ((double)query_letters + (double)subject_letters);
  const int32_t mi = grid_index(kAutoGridM, mutations);
  const int32_t ii = grid_index(kAutoGridI, indels);
  // The lightest set that keeps the sensitivity within the budget; when
  // none does, the one with the fewest chance hits.
  int32_t take = -1;
  double least = 0;
  // A count of 0: no prefix of the set reaches the default pair, all of it is taken.
  auto count_of = [&](int32_t s) {
    return kAutoSetNeed[s][mi][ii] > 0 ? (int32_t)kAutoSetNeed[s][mi][ii] : kAutoSetSeeds;
  };
  for (int32_t s = 0; s < kAutoSetCount; ++s) {
    const double chance = c.space * count_of(s) * std::ldexp(1.0, -kAutoSetBits[s]);
    if (chance <= budget) {
      take = s;
      break;
    }
    if (take < 0 || chance < least) {
      take = s;
      least = chance;
    }
  }
  c.heavy = true;
  c.set = take;
  c.count = count_of(take);
  c.reaches = kAutoSetNeed[take][mi][ii] > 0;
  c.bits = kAutoSetBits[take];
  c.chance = c.space * c.count * std::ldexp(1.0, -c.bits);
  return c;
}

std::string AutoSeedPatterns(const AutoSeedChoice& choice) {
  std::string out;
  if (!choice.heavy) return out;
  for (int32_t k = 0; k < choice.count; ++k) {
    if (k) out += ',';
    out += kAutoSets[choice.set][k];
  }
  return out;
}

bool DefaultSeedTable() {
  return gp_seed_count == 2 && gp_motif[0] && gp_motif[1] &&
         std::strcmp(gp_motif[0], "###-#@-##@##") == 0 &&
         std::strcmp(gp_motif[1], "###--#-#--#-###") == 0;
}
