// Seed sensitivity model: how far apart along a diagonal two seed hits of
// one alignment may lie (rho), and how far indels may shift them across
// diagonals over that distance (delta).
#include "stats/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// splitmix64: a fixed, portable sequence of 64-bit values.
uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

int32_t seed_set_waiting_time(const char* const* patterns, int32_t count, double p_match,
                              double p_transition, double p_indel, double alpha) {
  // Masks over the last `span` columns, the newest in bit 0.
  struct Shape {
    uint64_t hash = 0, at = 0, all = 0;
    int32_t span = 0;
  };
  std::vector<Shape> shapes;
  for (int32_t s = 0; s < count; ++s) {
    Shape sh;
    const int32_t span = (int32_t)std::strlen(patterns[s]);
    if (span == 0 || span > 64) continue;  // such a seed never hits here
    sh.span = span;
    for (int32_t j = 0; j < span; ++j) {
      const uint64_t bit = (uint64_t)1 << (span - 1 - j);
      if (patterns[s][j] == '#') sh.hash |= bit;
      if (patterns[s][j] == '@') sh.at |= bit;
      sh.all |= bit;
    }
    shapes.push_back(sh);
  }
  // 4000 walks put the 95 % quantile within about a percent of its value.
  constexpr int32_t kWalks = 4000;
  const uint64_t match_below = (uint64_t)(p_match * 9007199254740992.0);
  const uint64_t transition_below = (uint64_t)((p_match + p_transition) * 9007199254740992.0);
  const uint64_t indel_below = (uint64_t)(p_indel * 9007199254740992.0);
  std::vector<int32_t> times;
  times.reserve(kWalks);
  uint64_t state = 0x6b656c70u;
  for (int32_t w = 0; w < kWalks; ++w) {
    uint64_t m = 0, t = 0, g = 0;
    int32_t n = 0;
    bool hit = false;
    while (!hit && n < KELP_MAX_RHO) {
      const bool broken = (next_random(&state) >> 11) < indel_below;
      const uint64_t u = next_random(&state) >> 11;
      m = m << 1 | (uint64_t)(!broken && u < match_below);
      t = t << 1 | (uint64_t)(!broken && u < transition_below);
      g = g << 1 | (uint64_t)!broken;
      ++n;
      for (const Shape& sh : shapes)
        if (n >= sh.span && (m & sh.hash) == sh.hash && (t & sh.at) == sh.at &&
            (g & sh.all) == sh.all)
          hit = true;
    }
    times.push_back(n);
  }
  std::sort(times.begin(), times.end());
  const double target = 1.0 - alpha;
  // Smallest n with at least a target share of the walks ended by then.
  size_t need = (size_t)std::ceil(target * kWalks);
  if (need < 1) need = 1;
  if (need > times.size()) need = times.size();
  return std::min(times[need - 1] + 1, KELP_MAX_RHO);
}
