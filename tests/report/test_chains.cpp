// Chaining of alignments and the net's cutting, on hand-made links and
// blocks whose chains and pieces follow from the stated costs.
#include <gtest/gtest.h>

#include <vector>

#include "report/chains.h"
#include "report/net.h"

namespace {

constexpr int64_t kMatch = 5;

// Cost in hundredths: 4 matches plus a hundredth of a match per letter.
int64_t cost(int64_t dq, int64_t dt) { return 400 * kMatch + kMatch * (dq + dt); }

struct Expected {
  int64_t score;
  std::vector<int32_t> links;
};

TEST(ChainLinks, ChainsAndScores) {
  const ChainLink X{0, 100, 0, 100, 1000}, W{200, 300, 200, 300, 2000};
  const ChainLink Y{150, 160, 1000, 1010, 25}, Z{200, 300, 1100, 1200, 1000};
  const struct {
    const char* name;
    std::vector<ChainLink> links;  // by query start, then subject start
    std::vector<Expected> chains;  // in the order they are taken
  } cases[] = {
      {"two colinear pieces: one chain", {{0, 100, 0, 100, 500}, {200, 300, 250, 350, 500}},
       {{100000 - cost(100, 150), {0, 1}}}},
      {"overlap on the query: two chains", {{0, 100, 0, 100, 500}, {90, 200, 150, 250, 400}},
       {{50000, {0}}, {40000, {1}}}},
      {"abutting on both: still a gap to open", {{0, 100, 0, 100, 500}, {100, 200, 100, 200, 500}},
       {{100000 - cost(0, 0), {0, 1}}}},
      {"swapped order (a translocation): two chains",
       {{0, 100, 500, 600, 500}, {200, 300, 0, 100, 400}}, {{50000, {0}}, {40000, {1}}}},
      {"too far apart to pay", {{0, 100, 0, 100, 100}, {50000, 50100, 50000, 50100, 100}},
       {{10000, {0}}, {10000, {1}}}},
      // X leads to W (best) and, through the small Y, to Z; Z's traceback
      // meets X taken, and Y costs Z more than it brings: Z and Y alone.
      {"a traceback into a taken chain keeps its best tail", {X, Y, W, Z},
       {{300000 - cost(100, 100), {0, 2}}, {100000, {3}}, {2500, {1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ChainOfLinks> got = chain_links(c.links, kMatch);
    ASSERT_EQ(got.size(), c.chains.size());
    size_t total = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].score, c.chains[k].score) << "chain " << k;
      EXPECT_EQ(got[k].links, c.chains[k].links) << "chain " << k;
      total += got[k].links.size();
    }
    EXPECT_EQ(total, c.links.size());  // every link in exactly one chain
  }
}

TEST(ChainLinks, CostOfAGap) {
  EXPECT_EQ(chain_gap_cost({0, 10, 0, 10, 1}, {30, 40, 50, 60, 1}, kMatch), cost(20, 40));
  // Positions near 2^31 on both sequences stay exact.
  const int32_t far = 2147483000;
  EXPECT_EQ(chain_gap_cost({0, 10, 0, 10, 1}, {far, far + 10, far, far + 10, 1}, 1 << 20),
            400LL * (1 << 20) + (1LL << 20) * (2LL * far - 20));
}

struct Case {
  const char* name;
  NetSpaces spaces;
  std::vector<ChainBlock> chain;
  std::vector<std::vector<ChainBlock>> pieces;  // expected, in subject order
  NetSpaces after;                              // once every piece is taken
};

bool same(const ChainBlock& a, const ChainBlock& b) {
  return a.t == b.t && a.q == b.q && a.size == b.size && a.link == b.link;
}

TEST(Net, PiecesAndRoomLeft) {
  const std::vector<ChainBlock> best = {{100, 0, 50, 0}, {160, 55, 40, 0}, {300, 100, 100, 1}};
  const Case cases[] = {
      {"the first chain keeps all; gaps of 25 or more become room",
       {{0, 1000}},
       best,
       {best},
       {{0, 100}, {200, 300}, {400, 1000}}},
      {"a lower chain: cut to the room, slivers dropped",
       {{0, 100}, {200, 300}, {400, 1000}},
       {{90, 0, 30, 0}, {250, 40, 30, 0}, {380, 80, 40, 1}},
       // 90-100 has 10 letters: too few; 380-420 is cut at 400.
       {{{250, 40, 30, 0}}, {{400, 100, 20, 1}}},
       {{0, 100}, {200, 250}, {280, 300}, {420, 1000}}},
      {"a block across two rooms is cut in both",
       {{0, 50}, {60, 200}},
       {{30, 10, 60, 0}},
       {{{30, 10, 20, 0}}, {{60, 40, 30, 0}}},
       {{0, 30}, {90, 200}}},
      {"nothing free under the chain", {{0, 100}, {500, 600}}, {{200, 0, 100, 0}}, {}, {{0, 100}, {500, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetSpaces spaces = c.spaces;
    NetPieces got;
    net_pieces(spaces, c.chain, &got);
    ASSERT_EQ(got.pieces.size(), c.pieces.size());
    for (size_t k = 0; k < got.pieces.size(); ++k) {
      const NetPiece& p = got.pieces[k];
      ASSERT_EQ(p.end - p.begin, c.pieces[k].size()) << "piece " << k;
      for (size_t j = 0; j < c.pieces[k].size(); ++j)
        EXPECT_TRUE(same(got.blocks[p.begin + j], c.pieces[k][j])) << "piece " << k << " block " << j;
    }
    EXPECT_EQ(spaces, c.spaces);  // finding pieces takes nothing
    for (const NetPiece& p : got.pieces) net_take(&spaces, got, p);
    EXPECT_EQ(spaces, c.after);
  }
}

}  // namespace
