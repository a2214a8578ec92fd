// Run parameters: the tables they own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/params.h"

namespace {

TEST(DirectTables, RowsPointIntoOneBlockAfterThePointers) {
  int32_t** t = int_directtable(3, 5);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(t[r], reinterpret_cast<int32_t*>(t + 3) + 5 * r);
    for (int c = 0; c < 5; ++c) t[r][c] = r * 5 + c;
  }
  EXPECT_EQ(t[1][0], 5);
  EXPECT_EQ(t[0][5], 5);  // rows follow each other without gaps
  double** d = double_directtable(2, 3);
  EXPECT_EQ(d[1], reinterpret_cast<double*>(d + 2) + 3);
  d[1][2] = 1.5;
  EXPECT_EQ(d[1][2], 1.5);
  std::free(t);
  std::free(d);
}

}  // namespace
