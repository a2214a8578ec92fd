// Fixtures shared by the traceback, display and PSL tests.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/params.h"
#include "hits/records.h"

namespace kelp_engine_test {

inline std::vector<uint8_t> codes(const char* s) {
  static const char letters[] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
  std::vector<uint8_t> v;
  for (; *s; ++s) v.push_back(uint8_t(std::strchr(letters, *s) - letters));
  return v;
}

// Scores with the default costs: match 5, transition -3, other mismatches
// -4 (or one value for every mismatch), gaps -16 / -4.
struct Scoring {
  int32_t cells[32 * 32];
  int32_t* rows[32];
  void set(int32_t match, int32_t transition, int32_t other, int32_t delta) {
    for (int a = 0; a < 32; ++a) {
      rows[a] = cells + 32 * a;
      for (int b = 0; b < 32; ++b) {
        int fa = a & 15, fb = b & 15;
        if (fa == 7) fa = 3;
        if (fb == 7) fb = 3;
        rows[a][b] = fa == fb ? match : ((fa ^ fb) == 2 ? transition : other);
      }
    }
    gp_substitution = rows;
    gp_gap_open = -16;
    gp_gap_extend = -4;
    gp_delta = delta;
  }
};

// A chain of anchors given as (sequence 1 start, sequence 2 start, size).
struct Anchors {
  std::vector<tuple> t;
  Anchors(std::initializer_list<std::array<int32_t, 3>> list) {
    for (auto& a : list) t.push_back(tuple{nullptr, a[1] + a[2], a[1] - a[0], a[2]});
    for (size_t k = 0; k + 1 < t.size(); ++k) t[k].next = &t[k + 1];
  }
};

inline MA make_ma(Anchors& a, int32_t start1, int32_t start2, int32_t end1, int32_t end2,
                  uint8_t reverse = 0) {
  MA ma;
  std::memset(&ma, 0, sizeof ma);
  ma.tuples = &a.t[0];
  ma.start1 = start1;
  ma.start2 = start2;
  ma.end1 = end1;
  ma.end2 = end2;
  ma.reverse = reverse;
  return ma;
}

// Collects what a call writes to the results stream.
struct Capture {
  FILE* f = std::tmpfile();
  Capture() { gp_output = f; }
  ~Capture() {
    gp_output = nullptr;
    std::fclose(f);
  }
  std::string text() {
    std::fflush(f);
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(char(c));
    return s;
  }
};

}  // namespace kelp_engine_test
