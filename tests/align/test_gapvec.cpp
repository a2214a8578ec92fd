// The vector gap-score kernels against the scalar programme: generated
// calls shaped like those of a search, real calls kept from searches of the
// Klebsiella genomes, and the edges of what the lanes take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "align/extend.h"
#include "align/gapvec.h"
#include "core/feature.h"
#include "core/params.h"

namespace {

const char kLetters[] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";

std::vector<uint8_t> codes(const std::string& s) {
  std::vector<uint8_t> v;
  for (char c : s) v.push_back(uint8_t(std::strchr(kLetters, c) - kLetters));
  return v;
}

int32_t** matrix() {
  static int32_t** table = int_directtable(32, 32);
  return table;
}

void scoring(int32_t match, int32_t transversion, int32_t transition, int32_t other, int32_t go,
             int32_t ge) {
  gp_substitution = matrix();
  gp_costs[0] = match, gp_costs[1] = transversion, gp_costs[2] = transition, gp_costs[3] = other;
  gp_max_cost = 0;
  FillSubstitutionMatrix();
  gp_gap_open = go;
  gp_gap_extend = ge;
}

// One call of banded_gap_score. With self set both regions lie in `a`.
struct Call {
  std::vector<uint8_t> a, b;
  int32_t p1 = 0, len1 = 0, p2 = 0, len2 = 0, bound = 0, delta = 0;
  bool self = false;
  const uint8_t* s1() const { return a.data(); }
  const uint8_t* s2() const { return self ? a.data() : b.data(); }
};

struct Work {
  Feature f;
  std::vector<int32_t> buffer = std::vector<int32_t>(4194305);
  Work() {
    f.buffer01 = buffer.data();
    f.buffer01_ints = (int64_t)buffer.size();
  }
};

std::vector<GapKernel> vector_kernels() {
  std::vector<GapKernel> v;
  for (GapKernel k : {GapKernel::sse41, GapKernel::avx2})
    if (select_gap_kernel(k)) v.push_back(k);
  return v;
}

const char* name(GapKernel k) { return k == GapKernel::avx2 ? "avx2" : "sse4.1"; }

struct Outcome {
  int32_t taken = 0, died = 0, killed_corner = 0, self_forbidden = 0;
};

// Scores every call with the scalar programme, then with each vector
// kernel: every call a kernel takes must give the scalar score.
Outcome compare(const std::vector<Call>& calls) {
  Work w;
  EXPECT_TRUE(select_gap_kernel(GapKernel::scalar));
  std::vector<int32_t> ref;
  for (const Call& c : calls) {
    gp_delta = c.delta;
    gp_self_chunk = c.self;
    ref.push_back(banded_gap_score(c.s1(), c.p1, c.len1, c.s2(), c.p2, c.len2, c.bound, &w.f));
  }
  Outcome o;
  for (GapKernel k : vector_kernels()) {
    // vector_kernels() leaves the last one chosen: each is put in use here.
    EXPECT_TRUE(select_gap_kernel(k));
    o = Outcome();
    for (size_t i = 0; i < calls.size(); ++i) {
      const Call& c = calls[i];
      gp_delta = c.delta;
      gp_self_chunk = c.self;
      int32_t v = 0;
      if (!vector_gap_score(c.s1(), c.p1, c.len1, c.s2(), c.p2, c.len2, c.bound, &v)) continue;
      ++o.taken;
      o.died += v == -c.bound;
      o.killed_corner += v == NEG_SCORE;
      o.self_forbidden += c.self && std::abs(c.p2 - c.p1) <= c.delta + 1 + std::abs(c.len1 - c.len2);
      if (v != ref[i]) {
        gp_self_chunk = 0;
        ADD_FAILURE() << name(k) << " call " << i << ": len " << c.len1 << " x " << c.len2
                      << ", bound " << c.bound << ", delta " << c.delta << ", self " << c.self
                      << ": " << v << " where the scalar programme gives " << ref[i];
        return o;
      }
    }
  }
  gp_self_chunk = 0;
  return o;
}

// Two related regions: the second is the first with substitutions and
// short indels; bounds from a close floor (x-drop 0) to a loose one.
// `lanes` is the side above the anchor that most calls fill; one in eight
// goes up to `beyond` letters of difference, past what the lanes take.
std::vector<Call> generated(std::mt19937& rng, int n, int32_t max_short, bool soft,
                            int32_t lanes = 16, int32_t beyond = 20) {
  std::vector<Call> calls;
  for (int i = 0; i < n; ++i) {
    Call c;
    c.delta = rng() % 5 == 0 ? rng() % 16 : 6;
    const int32_t widest = lanes - 2 - c.delta;  // extra on the lanes
    const int32_t lenS = rng() % (max_short + 1);
    const int32_t extra = rng() % 8 == 0 ? rng() % beyond : rng() % (std::max(widest, 0) + 1);
    const double sub = 0.05 + 0.35 * (rng() % 100) / 100.0, indel = 0.08 * (rng() % 100) / 100.0;
    std::string x;
    for (int32_t k = 0; k < lenS + extra + 40; ++k) x += "ACGT"[rng() % 4];
    std::string y;
    for (char ch : x) {
      const double u = (rng() % 10000) / 10000.0;
      if (u < indel / 2) continue;
      if (u < indel) y += "ACGT"[rng() % 4];
      y += u < indel + sub ? "ACGT"[rng() % 4] : ch;
    }
    if (soft)
      for (std::string* s : {&x, &y})
        for (char& ch : *s) {
          const int u = rng() % 40;
          if (u == 0) ch = 'N';
          else if (u == 1) ch = "RYKWSMVHDB"[rng() % 10];
          else if (u < 6) ch = (char)std::tolower(ch);
        }
    const bool first_longer = rng() % 2 == 0;
    c.len1 = first_longer ? lenS + extra : lenS;
    c.len2 = first_longer ? lenS : lenS + extra;
    c.self = rng() % 6 == 0;
    if (c.self) {
      // Starts a few letters apart, so that the cells pairing a letter with
      // itself cross the band somewhere.
      c.a = codes(x + x);
      c.p1 = 20 + rng() % 10;
      c.p2 = c.p1 + (int32_t)(rng() % 41) - 20;
      if (c.p2 < 0) c.p2 = 0;
    } else {
      while ((int32_t)y.size() < c.len2 + 20) y += "ACGT"[rng() % 4];
      c.a = codes(x);
      c.b = codes(y);
      c.p1 = rng() % 10;
      c.p2 = rng() % 10;
    }
    const int u = rng() % 10;
    c.bound = u == 0 ? 0 : u < 4 ? (int32_t)(rng() % 40) : u < 6 ? (int32_t)(rng() % 2000) : 10 + rng() % 200;
    calls.push_back(c);
  }
  return calls;
}

class GapKernels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vector_kernels().empty()) GTEST_SKIP() << "no vector gap-score kernel on this processor";
    scoring(5, -4, -3, -4, -16, -4);
  }
  void TearDown() override {
    scoring(5, -4, -3, -4, -16, -4);
    gp_delta = 6;
    // Back to the kernel a run would choose, with tables of these costs.
    const std::vector<GapKernel> v = vector_kernels();
    select_gap_kernel(v.empty() ? GapKernel::scalar : v.back());
  }
};

TEST_F(GapKernels, GeneratedCallsGiveTheScalarScores) {
  std::mt19937 rng(20261222);
  struct Costs {
    int32_t match, transversion, transition, other, go, ge;
    int32_t max_short;
  } costs[] = {
      {5, -4, -3, -4, -16, -4, 130},  // the default scoring
      {1, -1, -1, -1, -2, -1, 600},   // small costs: long regions fit
      {2, -3, -1, -2, 0, 0, 120},     // free gaps
      {100, -90, -60, -127, -120, -40, 40},
  };
  Outcome all;
  for (const Costs& k : costs) {
    scoring(k.match, k.transversion, k.transition, k.other, k.go, k.ge);
    for (bool soft : {false, true}) {
      const Outcome o = compare(generated(rng, 6000, k.max_short, soft));
      EXPECT_GT(o.taken, 4000) << k.match;
      all.died += o.died;
      all.killed_corner += o.killed_corner;
      all.self_forbidden += o.self_forbidden;
    }
  }
  // Every kind of end the scalar programme has must have been met.
  EXPECT_GT(all.died, 1000);
  EXPECT_GT(all.killed_corner, 100);
  EXPECT_GT(all.self_forbidden, 1000);
}

// Two calls at once on the AVX2 kernel, one in each half of its registers,
// against the scalar programme: calls of different lengths (one ends or
// dies while the other runs on), of one and two registers above the anchor.
TEST_F(GapKernels, PairedCallsGiveTheScalarScores) {
  if (!select_gap_kernel(GapKernel::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(20270104);
  struct Costs {
    int32_t match, transversion, transition, other, go, ge, max_short;
  } costs[] = {{5, -4, -3, -4, -16, -4, 130}, {1, -1, -1, -1, -2, -1, 400}, {2, -3, -1, -2, 0, 0, 120}};
  Work w;
  int64_t paired = 0, died = 0, uneven = 0;
  for (const Costs& k : costs) {
    scoring(k.match, k.transversion, k.transition, k.other, k.go, k.ge);
    for (bool soft : {false, true}) {
      std::vector<Call> calls = generated(rng, 4000, k.max_short, soft);
      for (size_t i = 0; i + 1 < calls.size(); i += 2) {
        Call& a = calls[i];
        Call b = calls[i + 1];
        // One pair of sequences and one delta for both: b's letters follow a's.
        b.delta = a.delta;
        if (a.self || b.self) continue;
        std::vector<uint8_t> s1 = a.a, s2 = a.b;
        const int32_t at1 = (int32_t)s1.size(), at2 = (int32_t)s2.size();
        s1.insert(s1.end(), b.a.begin(), b.a.end());
        s2.insert(s2.end(), b.b.begin(), b.b.end());
        const GapQuery q[2] = {{a.p1, a.len1, a.p2, a.len2, a.bound},
                               {at1 + b.p1, b.len1, at2 + b.p2, b.len2, b.bound}};
        gp_delta = a.delta;
        ASSERT_TRUE(select_gap_kernel(GapKernel::scalar));
        int32_t ref[2];
        for (int j = 0; j < 2; ++j)
          ref[j] = banded_gap_score(s1.data(), q[j].p1, q[j].len1, s2.data(), q[j].p2, q[j].len2,
                                    q[j].bound, &w.f);
        ASSERT_TRUE(select_gap_kernel(GapKernel::avx2));
        int32_t v[2] = {0, 0};
        if (!vector_gap_score_pair(s1.data(), s2.data(), q, v)) continue;
        ++paired;
        died += (v[0] == -q[0].bound) + (v[1] == -q[1].bound);
        uneven += std::min(q[0].len1, q[0].len2) != std::min(q[1].len1, q[1].len2);
        for (int j = 0; j < 2; ++j)
          ASSERT_EQ(v[j], ref[j]) << "pair " << i << " call " << j << ": len " << q[j].len1
                                  << " x " << q[j].len2 << ", bound " << q[j].bound << ", delta "
                                  << a.delta << ", the other " << q[1 - j].len1 << " x "
                                  << q[1 - j].len2;
      }
    }
  }
  EXPECT_GT(paired, 5000);
  EXPECT_GT(died, 1000);
  EXPECT_GT(uneven, 4000);
}

// Bands as the distant scoring makes them: a delta up to 15 and side A in
// three and four registers (regions up to 30 letters apart in length), with
// the costs of scoring set 5 and the default ones.
TEST_F(GapKernels, WideBandsGiveTheScalarScores) {
  std::mt19937 rng(20270104);
  struct Costs {
    int32_t match, transversion, transition, other, go, ge;
    int32_t max_short;
  } costs[] = {
      {5, -6, -2, -6, -20, -2, 300},
      {5, -4, -3, -4, -16, -4, 300},
      {1, -1, -1, -1, -2, -1, 600},
  };
  Outcome all;
  int32_t wide = 0;
  for (const Costs& k : costs) {
    scoring(k.match, k.transversion, k.transition, k.other, k.go, k.ge);
    for (bool soft : {false, true}) {
      const std::vector<Call> calls = generated(rng, 4000, k.max_short, soft, 32, 44);
      for (const Call& c : calls) wide += std::abs(c.len1 - c.len2) + c.delta + 2 > 24;
      const Outcome o = compare(calls);
      EXPECT_GT(o.taken, 3000) << k.match;
      all.died += o.died;
      all.killed_corner += o.killed_corner;
      all.self_forbidden += o.self_forbidden;
    }
  }
  EXPECT_GT(wide, 4000);  // side A in four registers
  EXPECT_GT(all.died, 500);
  EXPECT_GT(all.killed_corner, 50);
  EXPECT_GT(all.self_forbidden, 500);
}

// A matrix that is not symmetric (as composition adjustment makes them),
// and matrices the lanes refuse: one that tells lower case from upper case,
// one with a score beyond a byte.
TEST_F(GapKernels, MatricesTakenAndRefused) {
  std::mt19937 rng(7);
  const int32_t user[16] = {6, -5, -2, -7, -3, 4, -6, -1, -4, -8, 7, -2, -6, -1, -3, 5};
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) {
      const int x = a & 15, y = b & 15;
      matrix()[a][b] = x < 4 && y < 4 ? user[4 * x + y] : -3 - (x + 2 * y) % 4;
    }
  gp_gap_open = -11, gp_gap_extend = -3;
  EXPECT_GT(compare(generated(rng, 4000, 100, true)).taken, 3000);

  scoring(5, -4, -3, -4, -16, -4);
  matrix()[16][2] = -5;  // a against G
  EXPECT_EQ(compare(generated(rng, 500, 60, true)).taken, 0);
  scoring(200, -4, -3, -4, -16, -4);
  EXPECT_EQ(compare(generated(rng, 500, 60, false)).taken, 0);
}

// Band edges (side A in at most 32 lanes, side B 16), the score range the lanes
// hold, bounds at and beyond it, and the default costs at x-drop 0.
TEST_F(GapKernels, EdgesOfWhatTheLanesTake) {
  const std::string x = "ACGTTGCAACGGTACCATGATTGCAGGCTAACGTAGCATGGCAT";
  const std::string y = "ACGATGCAACGTACCATGTTGCAGCCTAACGTTGCATGCAGCATAGCATGG";
  struct Case {
    int32_t len1, len2, bound, delta, go, ge;
    bool taken;
  } cases[] = {
      {20, 20, 100, 14, -16, -4, true},   // side A 16 lanes, side B 15
      {20, 20, 100, 15, -16, -4, true},   // side B 16, side A 17
      {20, 20, 100, 16, -16, -4, false},  // side B 17
      {28, 20, 100, 6, -16, -4, true},    // extra 8: side A 16 lanes
      {20, 29, 100, 6, -16, -4, true},    // extra 9: side A 17 lanes
      {44, 20, 100, 6, -16, -4, true},    // extra 24: side A 32 lanes
      {20, 45, 100, 6, -16, -4, false},   // extra 25
      {36, 20, 100, 14, -16, -4, true},   // extra 16, delta 14: 32 and 15 lanes
      {20, 37, 100, 14, -16, -4, false},  // extra 17
      {0, 5, 100, 6, -16, -4, false},     // an empty region: the row-0 value
      {30, 26, 0, 6, -16, -4, true},      // x-drop 0: the floor is 0
      {30, 26, 15999, 6, -16, -4, true},
      {30, 26, 16000, 6, -16, -4, false},
      {30, 26, -15999, 6, -16, -4, true},  // a floor above every score
      {30, 26, -16000, 6, -16, -4, false},
      // m (len1 + len2 + W + 2) against 16000: 250 * 63, then 250 * 65.
      {23, 23, 500, 6, -250, -4, true},
      {24, 24, 500, 6, -250, -4, false},
      {30, 26, 100, 6, -16000, -4000, false},
  };
  const auto a = codes(x), b = codes(y);
  Work w;
  for (const Case& c : cases) {
    scoring(5, -4, -3, -4, c.go, c.ge);
    gp_delta = c.delta;
    ASSERT_TRUE(select_gap_kernel(GapKernel::scalar));
    const int32_t ref = banded_gap_score(a.data(), 1, c.len1, b.data(), 2, c.len2, c.bound, &w.f);
    for (GapKernel k : vector_kernels()) {
      ASSERT_TRUE(select_gap_kernel(k));
      int32_t v = 0;
      const bool taken = vector_gap_score(a.data(), 1, c.len1, b.data(), 2, c.len2, c.bound, &v);
      EXPECT_EQ(taken, c.taken) << name(k) << " " << c.len1 << " x " << c.len2 << " bound "
                                << c.bound << " delta " << c.delta << " go " << c.go;
      if (taken) {
        EXPECT_EQ(v, ref) << name(k) << " " << c.len1 << " x " << c.len2;
      }
      EXPECT_EQ(banded_gap_score(a.data(), 1, c.len1, b.data(), 2, c.len2, c.bound, &w.f), ref);
    }
  }
}

// The end values the scalar programme documents, through the vector
// kernels: a killed end corner is NEG_SCORE, a dying band gives -bound, and
// in a self comparison a letter never pairs with itself.
TEST_F(GapKernels, DocumentedEnds) {
  Work w;
  struct Case {
    const char *s, *t;
    int32_t len1, len2, bound, delta, expect;
  } cases[] = {
      {"GA", "ACGTAC", 2, 6, 12, 0, NEG_SCORE},
      {"GA", "ACGTAC", 2, 6, 10, 0, -10},
      {"ACGT", "ACGT", 4, 4, 5, 1, -5},
      {"ACG", "AC", 3, 2, 12, 1, -6},
      {"AAAAAAAA", nullptr, 3, 3, 1 << 13, 1, -22},
  };
  for (GapKernel k : vector_kernels()) {
    ASSERT_TRUE(select_gap_kernel(k));
    for (const Case& c : cases) {
      gp_delta = c.delta;
      const auto a = codes(c.s);
      const auto b = c.t ? codes(c.t) : a;
      const uint8_t* s2 = c.t ? b.data() : a.data();
      int32_t v = 0;
      gp_self_chunk = c.t == nullptr;  // one buffer: a one-chunk self-comparison
      const bool taken = vector_gap_score(a.data(), 0, c.len1, s2, 0, c.len2, c.bound, &v);
      gp_self_chunk = 0;
      ASSERT_TRUE(taken) << c.s;
      EXPECT_EQ(v, c.expect) << name(k) << " " << c.s;
    }
  }
}

// Calls kept from searches of the two Klebsiella genomes with default
// options, one against the other (its composition-adjusted matrix) and one
// against itself (one buffer): whatever they met, the kernels must meet.
TEST_F(GapKernels, RealCallsGiveTheScalarScores) {
  std::string path = __FILE__;
  path = path.substr(0, path.rfind('/') + 1) + "data/gap_calls.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "tests/align/data/gap_calls.txt";
  std::string line;
  std::vector<Call> calls;
  int sets = 0;
  auto flush = [&] {
    if (calls.empty()) return;
    // A few real calls have a band or bound the lanes refuse.
    EXPECT_GT(compare(calls).taken, (int32_t)calls.size() * 9 / 10);
    calls.clear();
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string what;
    f >> what;
    if (what == "matrix") {
      flush();
      ++sets;
      gp_substitution = matrix();
      for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) f >> matrix()[i][j];
      f >> gp_gap_open >> gp_gap_extend;
      continue;
    }
    Call c;
    std::string s1, s2;
    int self = 0;
    f >> c.len1 >> c.len2 >> c.bound >> c.delta >> self >> c.p1 >> c.p2 >> s1 >> s2;
    c.self = self != 0;
    c.a = codes(s1);
    if (!c.self) c.b = codes(s2);
    calls.push_back(c);
  }
  flush();
  EXPECT_EQ(sets, 2);
}

}  // namespace
