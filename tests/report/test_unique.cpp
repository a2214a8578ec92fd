// Culling of contained alignments: which go, which stay, the list order and
// the count.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "hits/records.h"
#include "report/unique.h"

namespace {

class UniqueTest : public ::testing::Test {
 protected:
  Feature f;
  std::vector<uint8_t> query, subject;
  int64_t chunkstart[2] = {0, 0};

  void SetUp() override {
    if (!gp_substitution) gp_substitution = int_directtable(32, 32);
    FillSubstitutionMatrix();
    std::mt19937 g(17);
    query.resize(400);
    for (uint8_t& c : query) c = uint8_t(g() % 4);
    subject = query;  // a copy: every diagonal-0 pair matches
  }

  // An alignment made of ungapped pieces {query start, subject start, length},
  // appended to the worker's list with its box from the first and last piece.
  MA* add(std::vector<std::array<int32_t, 3>> pieces, int32_t score, int32_t chunk = 0) {
    MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
    tuple** link = &ma->tuples;
    for (const auto& p : pieces) {
      tuple* t = CreateTuple(p[1] + p[2], p[1] - p[0], p[2]);
      *link = t;
      link = &t->next;
    }
    ma->start1 = pieces.front()[0];
    ma->start2 = pieces.front()[1];
    ma->end1 = pieces.back()[0] + pieces.back()[2];
    ma->end2 = pieces.back()[1] + pieces.back()[2];
    ma->score = score;
    ma->chunk = chunk;
    if (f.ma_tail)
      f.ma_tail->next = ma;
    else
      f.ma_head = ma;
    f.ma_tail = ma;
    return ma;
  }

  uint32_t cull() { return cull_contained_MA(&f, query.data(), subject.data(), chunkstart); }

  std::vector<MA*> list() const {
    std::vector<MA*> v;
    for (MA* m = f.ma_head; m; m = m->next) v.push_back(m);
    return v;
  }
};

TEST_F(UniqueTest, NestedAndDuplicateGoPartlyOverlappingStay) {
  MA* partial_left = add({{5, 5, 30}}, 60);       // 5..10 lies outside the best one
  MA* best = add({{10, 10, 140}}, 300);
  MA* nested = add({{40, 40, 40}}, 90);
  MA* duplicate = add({{10, 10, 140}}, 300);      // same pairs, same score, later
  MA* partial_right = add({{120, 120, 70}}, 150); // 150..190 lies outside
  (void)nested;
  (void)duplicate;
  EXPECT_EQ(cull(), 2u);
  EXPECT_EQ(list(), (std::vector<MA*>{partial_left, best, partial_right}));
  EXPECT_EQ(f.ma_tail, partial_right);
}

TEST_F(UniqueTest, TheFirstOfEqualScoresStaysAndALowerScoreNeverDropsAHigherOne) {
  MA* first = add({{50, 50, 60}}, 100);
  add({{50, 50, 60}}, 100);
  // Contains the pairs of the one above, but scores less: both stay.
  MA* wide_low = add({{40, 40, 90}}, 80);
  MA* inner_high = add({{200, 200, 20}}, 120);
  MA* outer_low = add({{190, 190, 40}}, 70);
  EXPECT_EQ(cull(), 1u);
  EXPECT_EQ(list(), (std::vector<MA*>{first, wide_low, inner_high, outer_low}));
}

TEST_F(UniqueTest, PairsMustMatchNotJustTheBox) {
  // Same box as the best one, but on other diagonals inside it: a gapped
  // path through the box shares no pair with the ungapped one.
  MA* best = add({{100, 100, 80}}, 200);
  MA* shifted = add({{100, 101, 30}, {140, 139, 39}}, 50);
  // Pairs covered by two kept alignments together, by neither alone: a gap
  // of 5 subject letters takes it from one's diagonal to the other's.
  MA* a = add({{250, 250, 30}}, 150);
  MA* b = add({{280, 285, 30}}, 140);
  add({{265, 265, 15}, {280, 285, 10}}, 40);
  EXPECT_EQ(cull(), 1u);
  EXPECT_EQ(list(), (std::vector<MA*>{best, shifted, a, b}));
}

TEST_F(UniqueTest, OnlyAlignmentsOfTheSameSubjectChunkCompare) {
  MA* one = add({{10, 10, 100}}, 200, 0);
  MA* other = add({{20, 20, 50}}, 100, 1);
  add({{20, 20, 50}}, 100, 0);
  EXPECT_EQ(cull(), 1u);
  EXPECT_EQ(list(), (std::vector<MA*>{one, other}));
}

}  // namespace
