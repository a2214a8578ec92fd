// Karlin-Altschul statistics of local alignment scores: composition
// tables, lambda, K, E-value, bit score and the per-chunk score threshold.
#include "stats/gumbel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/fail.h"
#include "core/params.h"

namespace {

constexpr int32_t kScoreMax = 2147483647;

// Nearest representable score: the conversion of a double outside the
// 32-bit range is undefined, and the costs of the command line keep to
// +-2147483647 as well.
int32_t truncate_score(double v) {
  if (std::isnan(v)) return 0;
  if (v >= (double)kScoreMax) return kScoreMax;
  if (v <= -(double)kScoreMax) return -kScoreMax;
  return (int32_t)v;
}

// S(lambda) = sum of p e^(lambda s) over the A/C/G/T pairs.
double score_moment(double** p, double lambda) {
  double s = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s += p[i][j] * std::exp(lambda * gp_substitution[i][j]);
  return s;
}

}  // namespace

void computeFrequencies(int64_t basecount[2][4]) {
  if (!gp_composition) gp_composition = double_directtable(2, 4);
  for (int file = 0; file < 2; ++file) {
    int64_t sum = 0;
    for (int b = 0; b < 4; ++b) sum += basecount[file][b];
    if (sum == 0) {
      for (int b = 0; b < 4; ++b) basecount[file][b] = 1;
      sum = 4;
    }
    for (int b = 0; b < 4; ++b) gp_composition[file][b] = (double)basecount[file][b] / (double)sum;
  }
}

void computePairProbabilities() {
  if (!gp_pair_probabilities) gp_pair_probabilities = double_directtable(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      gp_pair_probabilities[i][j] = gp_composition[0][i] * gp_composition[1][j];
}

void computeWordMutationProbabilities(int64_t tricount[2][64]) {
  if (!gp_word_probabilities) {
    const char* fn = "computeWordMutationProbabilities()";
    double** rows = static_cast<double**>(xmalloc(64 * sizeof(double*), "probabilities", fn));
    double* cells = static_cast<double*>(xmalloc(64 * 64 * sizeof(double), "prtable", fn));
    for (int u = 0; u < 64; ++u) rows[u] = cells + 64 * u;
    gp_word_probabilities = rows;
  }
  int64_t t1 = 0, t2 = 0;
  for (int u = 0; u < 64; ++u) {
    t1 += tricount[0][u];
    t2 += tricount[1][u];
  }
  const double D = (double)t1 * (double)t2;
  // Without any trinucleotide on one side there is nothing to weigh: a table
  // of zeros, whose only reader (the mutual-information key) then sees no
  // information.
  for (int u = 0; u < 64; ++u)
    for (int v = 0; v < 64; ++v)
      gp_word_probabilities[u][v] =
          D == 0.0 ? 0.0 : (double)tricount[0][u] * (double)tricount[1][v] / D;
}

int AdjustMatrixToComposition() {
  const double ln_even = std::log(0.0625);
  int changed = 0;
  for (int ro = 0; ro <= 16; ro += 16)
    for (int co = 0; co <= 16; co += 16)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          const double p = gp_pair_probabilities[i][j];
          double factor =
              i == j ? std::log(p + 0.01) / ln_even : ln_even / std::log(p + 0.01);
          if (!(factor > 0)) factor = -factor;
          int32_t& cell = gp_substitution[ro + i][co + j];
          const int32_t old = cell;
          // A zero score stays zero even where the factor is infinite
          // (p = 0.99 exactly), as it does for every finite factor.
          const int32_t now =
              old == 0 ? 0 : truncate_score(old * factor + (i == j ? 0.5 : -0.5));
          cell = now;
          if (now != old) changed = 1;
          // U scores as T.
          if (i == 3) gp_substitution[ro + 7][co + j] = now;
          if (j == 3) gp_substitution[ro + i][co + 7] = now;
          if (i == 3 && j == 3) gp_substitution[ro + 7][co + 7] = now;
        }
  return changed;
}

double computeLambda(double** p) {
  double mu = 0.0;
  bool reachable = false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      mu += p[i][j] * gp_substitution[i][j];
      if (p[i][j] > 0 && gp_substitution[i][j] > 0) reachable = true;
    }
  if (mu >= 0)
    fail_fatal("Lambda value cannot be computed\\n\" \" Most common reason is a strong AT/GC "
               "sequence bias ...\\n\" \" Please fix it with the -L option, or change the scoring "
               "system with the -C parameter\\n\" \" Example : -C 5,-4\\n");
  // Without a positive score on a pair that occurs, S(lambda) stays below 1
  // for every lambda and the bracket below would never close.
  if (!reachable)
    fail_fatal("Lambda value cannot be computed\\n\" \" No A/C/G/T pair present in the sequences "
               "has a positive score\\n\" \" Please fix it with the -L option, or change the "
               "scoring system with the -C parameter\\n\" \" Example : -C 5,-4\\n");

  double lo = 0.0, hi = 1.0;
  if (score_moment(p, 1.0) < 1.0) {
    do {
      lo = hi;
      hi = 2 * hi;
    } while (score_moment(p, hi) < 1.0);
  }
  double mid = 0.0;
  while (hi - lo > 1e-9) {
    mid = (lo + hi) / 2;
    if (score_moment(p, mid) > 1.0)
      hi = mid;
    else
      lo = mid;
  }
  return mid;
}

double computeK(double** p, double lambda) {
  int32_t smax = 0, smin = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      smax = std::max(smax, gp_substitution[i][j]);
      smin = std::min(smin, gp_substitution[i][j]);
    }
  const int64_t hi = smax, lo = smin;
  const int64_t cells = 20 * (hi - lo) + 21;
  if (cells > 4194304)
    fail_fatal("compute K is not possible, because the scores given (-C parameter) are too "
               "large\\n");
  const int32_t N = (int32_t)cells;
  double* pr = static_cast<double*>(xcalloc((size_t)N, sizeof(double), "pr", "computeK()"));
  double* pr_new = static_cast<double*>(xcalloc((size_t)N, sizeof(double), "pr_new", "computeK()"));
  const int32_t z = (int32_t)(20 * -lo);
  pr[z] = 1.0;

  double av = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int32_t s = gp_substitution[i][j];
      av += p[i][j] * s * std::exp(lambda * s);
    }

  double sum = 0.0;
  for (int32_t step = 1; step <= 19; ++step) {
    for (int32_t c = (int32_t)-lo; c <= N - 1 - (int32_t)hi; ++c) {
      const double from = pr[c];
      // Empty cells add exact zeros: skipping them changes no sum.
      if (from == 0.0) continue;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) pr_new[c + gp_substitution[a][b]] += from * p[a][b];
    }
    for (int32_t c = 0; c < N; ++c) pr[c] = 0.0;
    double neg = 0.0;
    for (int32_t k = -z; k <= -1; ++k) {
      const double e = std::exp(lambda * k);
      if (e > 1e17) fail_fatal("compute K,  exponent is too large\\n");
      neg += pr_new[z + k] * e;
    }
    double pos = 0.0;
    for (int32_t c = z; c < N; ++c) pos += pr_new[c];
    sum += (neg + pos) / step;
    std::swap(pr, pr_new);
  }
  std::free(pr);
  std::free(pr_new);
  return lambda * (std::exp(-2 * sum) / (lambda * av)) / (1 - std::exp(-lambda));
}

double computeEvalue(double K, double lambda, double m, double n, int32_t score) {
  return ((m * K) * n) * std::exp(-lambda * score);
}

double computeBitScore(double K, double lambda, int32_t score) {
  return (lambda * score - std::log(K)) / std::log(2.0);
}

int32_t computeScoreThreshold(double K, double lambda, double m, double n, double E) {
  const double t = std::floor((1 / lambda) * (std::log(m * K * n) - std::log(E)));
  // An empty search space gives minus infinity: every score passes, as the
  // E-value of any score is then 0. A NaN cannot pass anything.
  if (std::isnan(t)) return kScoreMax;
  return truncate_score(t);
}

double computeTripletProbability(int32_t a, int32_t b, int32_t c) {
  const int32_t L = a + b + c;
  double r = 1.0;
  for (int32_t d = 1; d <= L; ++d) r *= d / 3.0;
  // The running product of d/3 overflows a double from L = 216 on, although
  // the probability itself is tiny: evaluate those in logarithms instead.
  if (!std::isfinite(r))
    return std::exp(std::lgamma(L + 1.0) - std::lgamma(a + 1.0) - std::lgamma(b + 1.0) -
                    std::lgamma(c + 1.0) - L * std::log(3.0));
  for (int32_t d = 2; d <= a; ++d) r /= d;
  for (int32_t d = 2; d <= b; ++d) r /= d;
  for (int32_t d = 2; d <= c; ++d) r /= d;
  return r;
}
