// Island estimate of the gapped lambda and K (Altschul, Bundschuh, Olsen and
// Hwa, 2001). A local alignment of two random sequences is a set of islands:
// cells whose best path starts at the same aligned pair. Above a cut-off c the
// island peaks follow the Gumbel tail, so the number of islands per cell with
// a peak of at least x is K e^(-lambda x): the mean excess over c gives lambda,
// the count gives K. At a cut-off the budget allows, the peaks are not quite in
// their tail yet; the same islands without gaps show that bias against the
// exact ungapped values, and the gapped values are corrected by its ratio.
#include "stats/gapped.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <unordered_map>
#include <vector>

#include "core/budget.h"
#include "core/fail.h"
#include "core/params.h"
#include "stats/gumbel.h"
#include "stats/islands.h"

GappedEstimate gv_gapped{};

namespace {

// Cut-off in nats of the ungapped lambda: high enough for the island peaks to
// be in their exponential tail, low enough to count tens of thousands of them.
constexpr double kCutoffNats = 6.0;

// Letters drawn by inversion of the cumulative frequencies from the 53 high
// bits of a 64-bit Mersenne twister, whose output the language fixes: the
// sequences are the same on every platform.
void random_sequence(std::mt19937_64& g, const double f[4], int32_t n, std::vector<uint8_t>& out) {
  double cum[4];
  double total = 0.0;
  for (int b = 0; b < 4; ++b) total += f[b] > 0 ? f[b] : 0.0;
  double run = 0.0;
  for (int b = 0; b < 4; ++b) {
    run += f[b] > 0 ? f[b] : 0.0;
    cum[b] = total > 0 ? run / total : (b + 1) / 4.0;
  }
  out.resize(size_t(n));
  for (int32_t k = 0; k < n; ++k) {
    const double u = double(g() >> 11) * 0x1.0p-53;
    int b = 0;
    while (b < 3 && u >= cum[b]) ++b;
    out[size_t(k)] = uint8_t(b);
  }
}

// Positive root of sum p e^(lambda s) = 1; the caller has checked that the
// mean score is negative and that a positive score occurs.
double ungapped_lambda(const int32_t s[4][4], const double p[4][4]) {
  auto moment = [&](double l) {
    double m = 0.0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (p[i][j] > 0) m += p[i][j] * std::exp(l * s[i][j]);
    return m;
  };
  double lo = 0.0, hi = 1.0;
  while (moment(hi) < 1.0) {
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1e-12 * hi) {
    const double mid = (lo + hi) / 2;
    (moment(mid) > 1.0 ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

// Island peaks at or above the cut-off, counted in bins of `bin` scores.
struct Tally {
  int64_t count = 0;
  double bins = 0.0;    // sum of (peak - cutoff) / bin, truncated
  double len1 = 0.0, len2 = 0.0;
  bool linear = false;
};

void add_island(Tally* t, int64_t peak, int64_t len1, int64_t len2, int64_t cutoff,
                int64_t bin, int32_t n1, int32_t n2, int64_t* bins, int64_t* l1, int64_t* l2) {
  t->count += 1;
  *bins += (peak - cutoff) / bin;
  *l1 += len1;
  *l2 += len2;
  if (2 * len1 > n1 || 2 * len2 > n2) t->linear = true;
}

// Sums of integers, added to the tally in one go: the same whatever the
// order in which the islands were met.
void close_tally(Tally* t, int64_t bins, int64_t l1, int64_t l2) {
  t->bins += double(bins);
  t->len1 += double(l1);
  t->len2 += double(l2);
}

// Local alignment of a against b under the banded engine's scoring (one gap
// state for both directions: a gap run may turn without a new opening), with
// the start cell of each cell's best path: the peak of each island that
// reaches the cut-off, with the extent to its first peak cell in row order.
void row_islands(const GappedScoring& s, const std::vector<uint8_t>& a,
                 const std::vector<uint8_t>& b, int64_t cutoff,
                 std::unordered_map<uint64_t, IslandPeak>* islands) {
  const int32_t n1 = int32_t(a.size()), n2 = int32_t(b.size());
  constexpr int64_t kDead = INT64_MIN / 4;
  const int64_t go = s.gap_open, ge = s.gap_extend;
  // Row i - 1 and row i: best score (0 = no alignment ends here), gap-state
  // score, and the start cell (i0 * (n2 + 1) + j0) of each.
  std::vector<int64_t> hp(size_t(n2) + 1, 0), hc(size_t(n2) + 1, 0);
  std::vector<int64_t> ip(size_t(n2) + 1, kDead), ic(size_t(n2) + 1, kDead);
  std::vector<uint64_t> ohp(size_t(n2) + 1, 0), ohc(size_t(n2) + 1, 0);
  std::vector<uint64_t> oip(size_t(n2) + 1, 0), oic(size_t(n2) + 1, 0);
  const uint64_t stride = uint64_t(n2) + 1;
  for (int32_t i = 1; i <= n1; ++i) {
    const int32_t* row = s.score[a[size_t(i) - 1]];
    const int64_t* Hp = hp.data();
    const int64_t* Ip = ip.data();
    const uint64_t* OHp = ohp.data();
    const uint64_t* OIp = oip.data();
    int64_t* Hc = hc.data();
    int64_t* Ic = ic.data();
    uint64_t* OHc = ohc.data();
    uint64_t* OIc = oic.data();
    Hc[0] = 0;
    Ic[0] = kDead;
    const uint64_t here0 = uint64_t(i) * stride;
    // Selections written as conditional moves: on random letters every
    // branch here would be a coin toss.
    for (int32_t j = 1; j <= n2; ++j) {
      // Gap state, from above or from the left: opened after an alignment
      // that ends there, or extended.
      int64_t g = Hp[j] > 0 ? Hp[j] + go : kDead;
      uint64_t og = OHp[j];
      int64_t c = Ip[j] + ge;
      bool take = c > g;
      g = take ? c : g;
      og = take ? OIp[j] : og;
      c = Hc[j - 1] > 0 ? Hc[j - 1] + go : kDead;
      take = c > g;
      g = take ? c : g;
      og = take ? OHc[j - 1] : og;
      c = Ic[j - 1] + ge;
      take = c > g;
      g = take ? c : g;
      og = take ? OIc[j - 1] : og;
      // A gap state at or below zero leads nowhere a new start does not
      // lead at least as well.
      g = g > 0 ? g : kDead;
      const int64_t d = Hp[j - 1] + row[b[size_t(j) - 1]];
      const uint64_t od = Hp[j - 1] > 0 ? OHp[j - 1] : here0 + uint64_t(j);
      const bool diag = d > 0 && d >= g;
      int64_t h = diag ? d : g;
      uint64_t oh = diag ? od : og;
      h = h > 0 ? h : 0;
      Hc[j] = h;
      OHc[j] = oh;
      Ic[j] = g;
      OIc[j] = og;
      if (h >= cutoff) {
        auto it = islands->try_emplace(oh, IslandPeak{-1, 0, 0}).first;
        if (h > it->second.peak) {
          it->second.peak = h;
          it->second.len1 = i - int32_t(oh / stride) + 1;
          it->second.len2 = j - int32_t(oh % stride) + 1;
        }
      }
    }
    std::swap(hp, hc);
    std::swap(ip, ic);
    std::swap(ohp, ohc);
    std::swap(oip, oic);
  }
}

// Peaks of the islands that reach the cut-off go into the tally; the lanes
// of stats/islands.h find the same islands when they can.
void align_islands(const GappedScoring& s, const std::vector<uint8_t>& a,
                   const std::vector<uint8_t>& b, int64_t cutoff, int64_t bin, Tally* t) {
  const int32_t n1 = int32_t(a.size()), n2 = int32_t(b.size());
  std::unordered_map<uint64_t, IslandPeak> islands;
  if (!VectorIslands(s.score, s.gap_open, s.gap_extend, a, b, cutoff, &islands))
    row_islands(s, a, b, cutoff, &islands);
  int64_t bins = 0, l1 = 0, l2 = 0;
  for (const auto& [origin, isl] : islands)
    add_island(t, isl.peak, isl.len1, isl.len2, cutoff, bin, n1, n2, &bins, &l1, &l2);
  close_tally(t, bins, l1, l2);
}

// The same without gaps: every diagonal is a walk of its own, and its
// islands follow one another along it.
void align_islands_ungapped(const GappedScoring& s, const std::vector<uint8_t>& a,
                            const std::vector<uint8_t>& b, int64_t cutoff, int64_t bin,
                            Tally* t) {
  const int32_t n1 = int32_t(a.size()), n2 = int32_t(b.size());
  int64_t bins = 0, l1 = 0, l2 = 0;
  for (int32_t d = -(n1 - 1); d <= n2 - 1; ++d) {
    int32_t i = d < 0 ? -d : 0, j = d < 0 ? 0 : d;
    int64_t h = 0, peak = -1, len = 0;
    int32_t start = 0;
    for (; i < n1 && j < n2; ++i, ++j) {
      const int64_t v = h + s.score[a[size_t(i)]][b[size_t(j)]];
      if (v <= 0) {
        if (peak >= 0) add_island(t, peak, len, len, cutoff, bin, n1, n2, &bins, &l1, &l2);
        h = 0;
        peak = -1;
        continue;
      }
      if (h == 0) start = i;
      h = v;
      if (h >= cutoff && h > peak) {
        peak = h;
        len = i - start + 1;
      }
    }
    if (peak >= 0) add_island(t, peak, len, len, cutoff, bin, n1, n2, &bins, &l1, &l2);
  }
  close_tally(t, bins, l1, l2);
}

// Lambda and K of one tally: the bin indices of the peaks are geometric, with
// ratio e^(-lambda bin), so their mean gives lambda by maximum likelihood; K
// is the count per cell times e^(lambda cutoff). Islands near the far edges
// are cut short: the area counts only where a whole island fits, from the
// mean extent of those counted.
bool fit(const Tally& t, int64_t cutoff, int64_t bin, int32_t length, int32_t pairs,
         double* lambda, double* K) {
  if (t.count < kMinIslands || t.bins <= 0) return false;
  const double mean = t.bins / double(t.count);
  *lambda = std::log1p(1.0 / mean) / double(bin);
  const double l1 = t.len1 / double(t.count), l2 = t.len2 / double(t.count);
  const double area = double(pairs) * (length - l1) * (length - l2);
  *K = double(t.count) * std::exp(*lambda * double(cutoff)) / area;
  return *lambda > 0 && std::isfinite(*K) && *K > 0;
}

int32_t gcd32(int32_t a, int32_t b) {
  return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b);
}

}  // namespace

GappedStatus GappedScoringStatus(const GappedScoring& s) {
  double mean = 0.0;
  bool positive = false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double p = s.query[i] * s.subject[j];
      if (p <= 0) continue;
      mean += p * s.score[i][j];
      positive = positive || s.score[i][j] > 0;
    }
  if (mean >= 0) return GappedStatus::not_negative;
  if (!positive) return GappedStatus::no_positive;
  return GappedStatus::ok;
}

GappedEstimate EstimateGapped(const GappedScoring& s, double lambda_u, double K_u,
                              int32_t length, int32_t pairs, uint64_t seed, int32_t threads) {
  const auto t0 = std::chrono::steady_clock::now();
  GappedEstimate e{};
  e.length = length;
  e.pairs = pairs;
  e.status = GappedScoringStatus(s);
  if (e.status != GappedStatus::ok) return e;
  double p[4][4];
  int32_t span = gcd32(s.gap_open, s.gap_extend), top = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      p[i][j] = s.query[i] * s.subject[j];
      if (p[i][j] <= 0) continue;
      span = gcd32(span, s.score[i][j]);
      top = std::max(top, s.score[i][j]);
    }
  if (span <= 0) span = 1;

  // Peaks are reached by an aligned pair: bins of the best pair score
  // smooth out the lattice of the scores.
  const int64_t bin = std::max<int64_t>(top / span, 1) * span;
  const double lu = ungapped_lambda(s.score, p);
  const double steps = std::ceil(kCutoffNats / lu / double(bin));
  e.cutoff = int64_t(std::min(std::max(steps, 1.0), 1e6)) * bin;

  // The sequences come from one generator in pair order; the pairs are then
  // aligned on up to `threads` threads, each filling only its own tallies.
  std::mt19937_64 g(seed);
  const size_t n = size_t(pairs > 0 ? pairs : 0);
  std::vector<std::vector<uint8_t>> a(n), b(n);
  for (size_t k = 0; k < n; ++k) {
    random_sequence(g, s.query, length, a[k]);
    random_sequence(g, s.subject, length, b[k]);
  }
  std::vector<Tally> gapped_of(n), ungapped_of(n);
  const size_t lanes = std::clamp<size_t>(size_t(threads > 0 ? threads : 1), 1, n ? n : 1);
  auto lane = [&](size_t first) {
    for (size_t k = first; k < n; k += lanes) {
      align_islands(s, a[k], b[k], e.cutoff, bin, &gapped_of[k]);
      align_islands_ungapped(s, a[k], b[k], e.cutoff, bin, &ungapped_of[k]);
    }
  };
  BudgetRun((int64_t)lanes, [&](int64_t first) { lane((size_t)first); });
  // Every sum is of integers: the totals do not depend on the lanes.
  Tally gapped, ungapped;
  for (size_t k = 0; k < n; ++k) {
    for (auto [to, from] : {std::pair{&gapped, &gapped_of[k]}, std::pair{&ungapped, &ungapped_of[k]}}) {
      to->count += from->count;
      to->bins += from->bins;
      to->len1 += from->len1;
      to->len2 += from->len2;
      to->linear = to->linear || from->linear;
    }
  }
  e.islands = gapped.count;
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (gapped.linear) {
    e.status = GappedStatus::linear;
    return e;
  }
  double lg, Kg, lu_i, Ku_i;
  if (!fit(gapped, e.cutoff, bin, length, pairs, &lg, &Kg) ||
      !fit(ungapped, e.cutoff, bin, length, pairs, &lu_i, &Ku_i)) {
    e.status = gapped.count < kMinIslands ? GappedStatus::too_few : GappedStatus::linear;
    return e;
  }
  e.island_lambda = lg;
  e.island_K = Kg;
  // The same islands without gaps estimate the exact ungapped values with
  // the same bias of a finite cut-off: their ratios correct the gapped ones.
  e.lambda = lambda_u * (lg / lu_i);
  e.K = K_u * (Kg / Ku_i);
  return e;
}

namespace {

// The seed of the run's estimate: fixed, so that a run's statistics depend
// only on its inputs and options.
constexpr uint64_t kRunSeed = 20010115;
// 3 pairs of 4000 letters: 48 million cells, about a second of processor
// time, and thousands to tens of thousands of islands for the built-in
// scoring sets.
constexpr int32_t kRunLength = 4000;
constexpr int32_t kRunPairs = 3;

[[noreturn]] void fail_gapped(GappedStatus status) {
  switch (status) {
    case GappedStatus::not_negative:
      fail_fatal("Gapped lambda and K cannot be estimated\\n\" \" The expected score of an "
                 "aligned pair is not negative: most common reason is a strong AT/GC sequence "
                 "bias ...\\n\" \" Please fix it with the -L option, or change the scoring system "
                 "with the -C parameter\\n\" \" Example : -C 5,-4\\n");
    case GappedStatus::no_positive:
      fail_fatal("Gapped lambda and K cannot be estimated\\n\" \" No A/C/G/T pair present in the "
                 "sequences has a positive score\\n\" \" Please fix it with the -L option, or "
                 "change the scoring system with the -C parameter\\n\" \" Example : -C 5,-4\\n");
    case GappedStatus::too_few:
      fail_fatal("Gapped lambda and K cannot be estimated\\n\" \" Too few random alignments "
                 "reach the score cut-off\\n\" \" Please fix it with the -L option, or change the "
                 "scoring system with the -C parameter\\n\" \" Example : -C 5,-4\\n");
    case GappedStatus::linear:
    default:
      fail_fatal("Gapped lambda and K cannot be estimated\\n\" \" Gaps are too cheap: random "
                 "alignments grow with the sequence lengths\\n\" \" Please fix it with the -L "
                 "option, or change the gap costs with the -G parameter\\n\" \" Example : -G "
                 "-16,-4\\n");
  }
}

}  // namespace

void computeGappedParameters() {
  GappedScoring s;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) s.score[i][j] = gp_substitution[i][j];
    s.query[i] = gp_composition[0][i];
    s.subject[i] = gp_composition[1][i];
  }
  s.gap_open = gp_gap_open;
  s.gap_extend = gp_gap_extend;
  // Checked before the exact ungapped values, whose own errors would
  // otherwise speak for the gapped estimate.
  const GappedStatus scoring = GappedScoringStatus(s);
  if (scoring != GappedStatus::ok) fail_gapped(scoring);
  const double lambda_u = computeLambda(gp_pair_probabilities);
  gv_gapped = EstimateGapped(s, lambda_u, computeK(gp_pair_probabilities, lambda_u), kRunLength,
                             kRunPairs, kRunSeed, gp_threads);
  if (gv_gapped.status != GappedStatus::ok) fail_gapped(gv_gapped.status);
  gp_lambda = gv_gapped.lambda;
  gp_k = gv_gapped.K;
}
