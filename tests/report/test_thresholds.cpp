// Identity and length thresholds at their boundaries.
#include <gtest/gtest.h>

#include "core/records.h"
#include "report/thresholds.h"

namespace {

// An alignment of `aligned` pairs, `mismatches` of them different, and
// `gap1` + `gap2` gap letters (query, subject side).
MA make(int32_t aligned, int32_t mismatches, int32_t gap1, int32_t gap2) {
  MA ma{};
  ma.start1 = 10;
  ma.end1 = 10 + aligned + gap1;
  ma.start2 = 50;
  ma.end2 = 50 + aligned + gap2;
  ma.transitions = mismatches;
  ma.gap_bases1 = gap1;
  ma.gap_bases2 = gap2;
  ma.gaps = gap1 + gap2;
  return ma;
}

TEST(Thresholds, IdentityIsMatchesOverColumnsWithTheBoundaryIncluded) {
  struct Case {
    int32_t aligned, mismatches, gap1, gap2;
    double percent;
    bool kept;
  } cases[] = {
      {40, 1, 0, 0, 97.5, true},    // 39 of 40
      {40, 1, 0, 0, 97.51, false},
      {38, 0, 1, 1, 95.0, true},    // 38 of 40 columns, gaps count as columns
      {38, 0, 1, 1, 95.001, false},
      {30, 3, 0, 0, 90.0, true},    // 27 of 30: 90 exactly, not 89.999...
      {30, 3, 0, 0, 0.0, true},
      {10, 10, 0, 0, 0.0, true},    // no match at all
      {10, 10, 0, 0, 1e-9, false},
      {10, 0, 0, 0, 100.0, true},
  };
  for (const Case& c : cases) {
    const MA ma = make(c.aligned, c.mismatches, c.gap1, c.gap2);
    EXPECT_EQ(identity_reaches(&ma, c.percent), c.kept)
        << c.aligned << " " << c.mismatches << " " << c.percent;
  }
}

TEST(Thresholds, LengthCountsColumnsWithGapLetters) {
  const MA ma = make(98, 5, 1, 1);  // 100 columns
  EXPECT_TRUE(length_reaches(&ma, 100));
  EXPECT_FALSE(length_reaches(&ma, 101));
  EXPECT_TRUE(length_reaches(&ma, 0));
}

}  // namespace
