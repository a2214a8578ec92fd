// The greedy extension on vector lanes against the letter-by-letter walk:
// every best, start and end must be the scalar one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/extend.h"
#include "align/greedyvec.h"
#include "core/params.h"

namespace {

struct Scoring {
  int32_t costs[4];
  int32_t delta;
  const char* name;
};

void set_scoring(const Scoring& sc) {
  static int32_t** table = int_directtable(32, 32);
  gp_substitution = table;
  for (int i = 0; i < 4; ++i) gp_costs[i] = sc.costs[i];
  FillSubstitutionMatrix();
  gp_gap_open = -16;
  gp_gap_extend = -4;
  gp_delta = sc.delta;
}

// Sequence 2 is a mutated copy of stretches of sequence 1 (substitutions and
// short indels at the given rates) or unrelated letters, with some lower
// case and a few letters other than A, C, G, T, so that walks of every
// length, hops between diagonals and the scalar fall-back all occur.
struct Pair {
  std::vector<uint8_t> s1, s2;
  std::vector<int32_t> from;  // the sequence-1 index a sequence-2 letter copies, or -1
};

Pair make_pair(std::mt19937& rng, int n, double subst, double indel, double other,
               double other2) {
  std::uniform_real_distribution<double> u(0, 1);
  auto letter = [&]() -> uint8_t {
    if (u(rng) < other) return (uint8_t)(4 + rng() % 12);  // R, Y, N, ...
    return (uint8_t)(rng() % 4);
  };
  Pair p;
  for (int i = 0; i < n; ++i) p.s1.push_back(letter());
  for (int i = 0; (int)p.s2.size() < n;) {
    if (i >= n || u(rng) < 0.02) {  // an unrelated stretch
      for (int j = 0; j < 20 && (int)p.s2.size() < n; ++j) {
        p.s2.push_back(letter());
        p.from.push_back(-1);
      }
      continue;
    }
    const double r = u(rng);
    if (r < indel / 2) {
      p.s2.push_back(letter());
      p.from.push_back(-1);
    } else if (r < indel) {
      ++i;
    } else {
      p.s2.push_back(u(rng) < subst ? letter() : p.s1[i]);
      p.from.push_back(i++);
    }
  }
  for (uint8_t& c : p.s2)
    if (u(rng) < other2) c = (uint8_t)(4 + rng() % 12);
  for (auto* s : {&p.s1, &p.s2})
    for (uint8_t& c : *s)
      if (u(rng) < 0.03) c = (uint8_t)(c | 16);  // lower case
  return p;
}

struct Result {
  int32_t best, x, y;
  bool operator==(const Result& o) const { return best == o.best && x == o.x && y == o.y; }
};

Result extend(const Pair& p, bool left, int32_t x0, int32_t y0, int32_t len, int32_t xdrop,
              int32_t best0) {
  Result r{best0, x0, y0};
  if (left)
    left_greedy_extension_within(p.s1.data(), x0, len, p.s2.data(), y0, len,
                                 (int32_t)p.s2.size(), xdrop, &r.best, &r.x, &r.y);
  else
    right_greedy_extension(p.s1.data(), x0, len, p.s2.data(), y0, len, xdrop, &r.best, &r.x,
                           &r.y);
  return r;
}

TEST(GreedyLanes, GiveTheScalarWalk) {
  const Scoring scorings[] = {
      {{5, -4, -3, -4}, 6, "default"},
      {{1, -1, -1, -1}, 3, "unit"},
      {{2, -3, -2, -3}, 12, "wide band"},
      // A walk that hops to another diagonal can gain there and still fall
      // below -xdrop within a few steps only when mismatches cost much.
      {{5, -60, -50, -60}, 6, "harsh"},
      {{5, -60, -50, 0}, 6, "harsh, other letters neutral"},
  };
  struct Regime {
    double subst, indel, other, other2;  // other letters in both, in sequence 2 only
  } regimes[] = {{0.01, 0.002, 0.0, 0.0},  {0.15, 0.03, 0.002, 0.0}, {0.75, 0.0, 0.0, 0.0},
                 {0.05, 0.01, 0.05, 0.0},  {0.1, 0.05, 0.3, 0.0},    {0.05, 0.02, 0.0, 0.1}};
  const int32_t xdrops[] = {0, 25, 60, 400};
  set_scoring(scorings[0]);
  use_greedy_lanes(true);
  if (!greedy_lanes_on()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(29);
  int64_t cases = 0, vector_steps = 0;
  for (const Scoring& sc : scorings) {
    set_scoring(sc);
    for (const Regime& rg : regimes) {
      const Pair p = make_pair(rng, 3000, rg.subst, rg.indel, rg.other, rg.other2);
      const int32_t L = (int32_t)std::min(p.s1.size(), p.s2.size());
      for (int t = 0; t < 150; ++t) {
        const bool left = t % 2;
        const int32_t len = 1 + (int32_t)(rng() % 300);
        // Anchors on or near the copy, some at the ends of sequence 2.
        int32_t y0 = (int32_t)(rng() % L), x0 = p.from[y0] >= 0 ? p.from[y0] : y0;
        if (t % 3 == 0) x0 = std::clamp(x0 + (int32_t)(rng() % 9) - 4, 0, L);
        if (t % 17 == 0) y0 = left ? std::min(L, len / 2) : std::max(0, L - len / 2);
        if (left) {
          x0 = std::max(x0, len);
        } else {
          x0 = std::min(x0, (int32_t)p.s1.size() - len);
          if (x0 < 0) continue;
          if (y0 + len > (int32_t)p.s2.size()) y0 = (int32_t)p.s2.size() - len;
          if (y0 < 0) continue;
        }
        const int32_t xdrop = xdrops[rng() % 4];
        const int32_t best0 = t % 5 == 0 ? (int32_t)(rng() % 30) : 0;
        use_greedy_lanes(false);
        const Result scalar = extend(p, left, x0, y0, len, xdrop, best0);
        use_greedy_lanes(true);
        ASSERT_TRUE(greedy_lanes_on()) << "the default scorings suit the lanes";
        const Result lanes = extend(p, left, x0, y0, len, xdrop, best0);
        ASSERT_EQ(scalar, lanes) << sc.name << " subst " << rg.subst << " left " << left
                                 << " x0 " << x0 << " y0 " << y0 << " len " << len << " xdrop "
                                 << xdrop << " best " << best0 << ": scalar " << scalar.best
                                 << " " << scalar.x << " " << scalar.y << ", lanes "
                                 << lanes.best << " " << lanes.x << " " << lanes.y;
        ++cases;
        vector_steps += std::abs(scalar.x - x0) >= 16;
      }
    }
  }
  EXPECT_GT(cases, 2500);
  EXPECT_GT(vector_steps, 200) << "long walks, on the lanes' whole blocks";
  set_scoring(scorings[0]);
  use_greedy_lanes(true);
}

// The fan on byte sums (two diagonals a register) against the fan on 16-bit
// sums: the same first walk that may matter, for random fans of every size,
// both directions, entry scores and bests around where the byte bounds clamp.
TEST(GreedyLanes, FanOnBytesGivesTheWideFan) {
  const Scoring scorings[] = {{{5, -4, -3, -4}, 6, "default"}, {{7, -7, -7, -7}, 8, "widest"}};
  set_scoring(scorings[0]);
  use_greedy_lanes(true);
  if (!greedy_lanes_on()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(31);
  int64_t settled = 0, loud = 0;
  for (const Scoring& sc : scorings) {
    set_scoring(sc);
    for (const double subst : {0.02, 0.3, 0.75}) {
      const Pair p = make_pair(rng, 600, subst, 0.0, subst > 0.5 ? 0.01 : 0.0, 0.0);
      for (int t = 0; t < 400; ++t) {
        const bool left = t % 2;
        const int n = 1 + (int)(rng() % 16);
        int32_t k[16];
        int64_t ss[16];
        const int64_t best = (int64_t)(rng() % 60) - (t % 7 == 0 ? 200 : 0);
        for (int d = 0; d < n; ++d) {
          k[d] = (d % 2 ? -1 : 1) * (d / 2 + 1);
          ss[d] = best - (int64_t)(rng() % 80) + (t % 11 == 0 ? 150 : 0);
        }
        // Room for 16 steps on every diagonal, either way.
        const int64_t at = 40 + (int64_t)(rng() % 500);
        const GreedyFan f{p.s1.data() + at, p.s2.data(), at, left, k, ss, n, best,
                          (int32_t)(rng() % 60)};
        use_greedy_lanes(true, false);
        const int wide = greedy_lanes_quiet(f);
        use_greedy_lanes(true, true);
        const int bytes = greedy_lanes_quiet(f);
        ASSERT_EQ(wide, bytes) << sc.name << " subst " << subst << " t " << t << " n " << n;
        settled += wide;
        loud += wide < n;
      }
    }
  }
  EXPECT_GT(settled, 1000) << "walks passed over";
  EXPECT_GT(loud, 500) << "walks that may matter";
  set_scoring(scorings[0]);
  use_greedy_lanes(true);
}

// A matrix that tells lower from upper case keeps the letter loops.
TEST(GreedyLanes, CaseSensitiveMatrixKeepsTheLetterWalk) {
  set_scoring({{5, -4, -3, -4}, 6, "default"});
  use_greedy_lanes(true);
  if (!greedy_lanes_on()) GTEST_SKIP() << "no AVX2 on this processor";
  const int32_t saved = gp_substitution[16][16];
  gp_substitution[16][16] = 1;
  use_greedy_lanes(true);
  EXPECT_FALSE(greedy_lanes_on());
  gp_substitution[16][16] = saved;
  use_greedy_lanes(true);
  EXPECT_TRUE(greedy_lanes_on());
}

}  // namespace
