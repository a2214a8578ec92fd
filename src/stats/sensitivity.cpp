// Seed sensitivity model: how far apart along a diagonal two seed hits of
// one alignment may lie (rho), and how far indels may shift them across
// diagonals over that distance (delta).
#include "stats/sensitivity.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "core/fail.h"

double power_int(double x, int32_t n) {
  double result = (n & 1) ? x : 1.0;
  for (n >>= 1; n > 0; n >>= 1) {
    x *= x;
    if (n & 1) result *= x;
  }
  return result;
}

int32_t waiting_time_distrib_2(double p, int32_t k, double alpha) {
  const double q = power_int(p, k);
  const double f = q * (1.0 - p);
  double* ring = static_cast<double*>(
      xmalloc(((size_t)k + 1) * sizeof(double), "last_k_prob", "waiting_time_distrib_2()"));
  const double target = 1.0 - alpha;
  double cum = 0.0;
  double o = 0.0;
  int32_t n = 0;
  if (target > 0) {
    do {
      double& c = ring[n % (k + 1)];
      if (n < k) {
        c = 0.0;
      } else if (n == k) {
        c = q;
      } else {
        o += c;
        c = (1.0 - o) * f;
      }
      cum += c;
      ++n;
    } while (cum < target && n < KELP_MAX_RHO);
  }
  std::free(ring);
  // High mutation rates with heavy seeds put the quantile at millions of
  // positions or more (at 99% and 18 bits, about 1e18): the loop would not
  // end, and delta costs rho squared. The tolerance is therefore capped.
  if (cum < target)
    warning(("the mutation rate is too high for the seed weight : rho is limited to " +
             std::to_string(KELP_MAX_RHO))
                .c_str());
  return n;
}

namespace {

// out = a * b over the first `size` cells, a and b being zero from cells la
// and lb on. The skipped terms are exact zeros, so the sums (taken in the
// same order, v increasing) are those of the full product.
int32_t poly_product(const double* a, int32_t la, const double* b, int32_t lb, double* out,
                     int32_t size) {
  const int32_t len = la + lb - 1 < size ? la + lb - 1 : size;
  for (int32_t j = 0; j < len; ++j) {
    const int32_t v0 = j - (la - 1) > 0 ? j - (la - 1) : 0;
    const int32_t v1 = j < lb - 1 ? j : lb - 1;
    double s = 0.0;
    for (int32_t v = v0; v <= v1; ++v) s += a[j - v] * b[v];
    out[j] = s;
  }
  for (int32_t j = len; j < size; ++j) out[j] = 0.0;
  return len;
}

}  // namespace

double* randomwalk_probability_of_pos3(double pi, int32_t n) {
  const int32_t size = 2 * n + 1;
  // The step polynomial has three cells, more than the table of a walk of
  // no step holds.
  const int32_t usize = size < 3 ? 3 : size;
  const char* fn = "randomwalk_probability_of_pos3()";
  double* u = static_cast<double*>(xcalloc((size_t)usize, sizeof(double), "u", fn));
  double* f = static_cast<double*>(xcalloc((size_t)usize, sizeof(double), "f", fn));
  double* t = static_cast<double*>(xcalloc((size_t)usize, sizeof(double), "t", fn));
  f[0] = 1.0;
  u[0] = pi / 2;
  u[1] = 1.0 - pi;
  u[2] = pi / 2;
  int32_t lu = 3;
  int32_t lf = 1;
  for (int32_t g = n; g >= 1; g /= 2) {
    if (g & 1) {
      lf = poly_product(u, lu, f, lf, t, size);
      std::swap(f, t);
    }
    // The last square would not be used.
    if (g > 1) {
      lu = poly_product(u, lu, u, lu, t, size);
      std::swap(u, t);
    }
  }
  std::free(u);
  std::free(t);
  return f;
}

int32_t compute_delta(double pi, int32_t rho, double alpha) {
  if (rho < 1) return 0;
  double* d = randomwalk_probability_of_pos3(pi, rho);
  const double target = 1.0 - alpha;
  int32_t c = 0;
  if (d[rho] < target) {
    c = 1;
    double s = d[rho - 1] + d[rho] + d[rho + 1];
    while (s < target && c < rho) {
      ++c;
      s += d[rho - c] + d[rho + c];
    }
  }
  std::free(d);
  return c;
}
