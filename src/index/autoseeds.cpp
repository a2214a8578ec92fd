#include "index/autoseeds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/params.h"
#include "index/autoseeds_costs.h"
#include "index/autoseeds_sets.h"

static_assert(std::size(kAutoLengths) == kAutoLengthCount, "the model's lengths");

namespace {

// Grid column for a rate: the first grid value at or above it, so that a
// rate between grid points takes the count of the harder one.
template <size_t N>
int32_t grid_index(const int32_t (&grid)[N], int32_t rate) {
  for (size_t k = 0; k < N; ++k)
    if (grid[k] >= rate) return (int32_t)k;
  return (int32_t)N - 1;
}

// Key bits the query's index has offsets for, as the index build chooses
// them (KeyListShift); fewer than `bits` when keys are grouped, which
// makes a key read cost what it costs in that form.
int32_t index_groups(int64_t query_letters, int32_t bits) {
  const int32_t width = (int32_t)std::bit_width((uint64_t)std::max<int64_t>(query_letters, 1)) - 1;
  return std::min(bits, std::max(22, width));
}

// Modelled processor seconds per strand of `count` seeds of `bits` bits.
double model_cost(const AutoSeedChoice& c, int32_t count, int32_t bits, double* chance) {
  *chance = c.space * count * std::ldexp(1.0, -bits);
  const double key = index_groups(c.query_letters, bits) < bits ? kAutoKeyCostGroupedNs
                                                                 : kAutoKeyCostDenseNs;
  return 1e-9 * ((double)c.subject_letters * count * key + *chance * kAutoHitCostNs);
}

// How far below the default pair the seeds fall at their worst length.
double shortfall(const double* sensitivity, const double* of_default) {
  double worst = 0;
  for (int32_t k = 0; k < kAutoLengthCount; ++k)
    worst = std::max(worst, of_default[k] - sensitivity[k]);
  return worst;
}

}  // namespace

AutoSeedChoice gv_auto_seeds;

int32_t PickAutoCandidate(const AutoCandidate* candidates, int32_t n) {
  bool any_reaches = false;
  for (int32_t s = 0; s < n; ++s) any_reaches |= candidates[s].fits && candidates[s].reaches;
  auto better = [any_reaches](const AutoCandidate& a, const AutoCandidate& b) {
    if (!any_reaches && a.shortfall != b.shortfall) return a.shortfall < b.shortfall;
    if (a.cost != b.cost) return a.cost < b.cost;
    return a.count < b.count;
  };
  int32_t take = -1;
  for (int32_t s = 0; s < n; ++s) {
    const AutoCandidate& k = candidates[s];
    if (!k.fits || (any_reaches && !k.reaches)) continue;
    if (take < 0 || better(k, candidates[take])) take = s;
  }
  return take;
}

double AutoTransitionShare() { return kAutoTransitionShare; }

int32_t AutoModelLength(int32_t k) { return kAutoLengths[k]; }

AutoSeedChoice ChooseAutoSeeds(int64_t query_letters, int64_t subject_letters, int32_t mutations,
                               int32_t indels, AutoSetFits fits) {
  AutoSeedChoice c;
  c.query_letters = query_letters;
  c.subject_letters = subject_letters;
  c.space = (double)query_letters * (double)subject_letters;
  const int32_t mi = grid_index(kAutoGridM, mutations);
  const int32_t ii = grid_index(kAutoGridI, indels);
  c.cost_default = model_cost(c, 2, 18, &c.chance_default);
  c.chance = c.chance_default;
  c.cost = c.cost_default;
  std::copy_n(kAutoDefaultSensitivity[mi][ii], kAutoLengthCount, c.sensitivity_default);
  std::copy_n(c.sensitivity_default, kAutoLengthCount, c.sensitivity);
  if (c.space <= kAutoSpaceBound) return c;
  AutoCandidate sets[kAutoSetCount];
  for (int32_t s = 0; s < kAutoSetCount; ++s) {
    AutoCandidate& k = sets[s];
    k.reaches = kAutoSetNeed[s][mi][ii] > 0;
    k.count = k.reaches ? kAutoSetNeed[s][mi][ii] : kAutoSetSeeds;
    k.fits = !fits || fits(kAutoSetBits[s], k.count);
    double chance;
    k.cost = model_cost(c, k.count, kAutoSetBits[s], &chance);
    k.shortfall = shortfall(kAutoSetSensitivity[s][mi][ii], c.sensitivity_default);
  }
  const int32_t take = PickAutoCandidate(sets, kAutoSetCount);
  if (take < 0) {
    c.fits = false;
    return c;
  }
  c.heavy = true;
  c.set = take;
  c.reaches = sets[take].reaches;
  c.count = sets[take].count;
  c.bits = kAutoSetBits[take];
  c.cost = model_cost(c, c.count, c.bits, &c.chance);
  std::copy_n(kAutoSetSensitivity[take][mi][ii], kAutoLengthCount, c.sensitivity);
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
