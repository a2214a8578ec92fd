// The regrouping stage: joins, the tuple splice, windows, runs and the
// relinking of the alignment list.
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "group_fixture.h"

namespace {

using namespace grouptest;

using Chain = std::vector<std::tuple<int32_t, int32_t, int32_t>>;  // pos, diag, size

Chain chain_of(const MA* m) {
  Chain c;
  for (const tuple* t = m->tuples; t; t = t->next) c.emplace_back(t->pos, t->diag, t->size);
  return c;
}

class Regroup : public GroupParams {
 protected:
  Feature f;
  void SetUp() override {
    GroupParams::SetUp();
    avl_clear(&f.T);
  }
  void TearDown() override {
    free_list(&f);
    GroupParams::TearDown();
  }
  // Runs the stage and returns what it wrote on standard error.
  std::string regroup() {
    testing::internal::CaptureStderr();
    regroup_MA_list(&f);
    EXPECT_EQ(f.Q.head, nullptr);
    EXPECT_EQ(f.T.root, nullptr);
    EXPECT_EQ(f.ma_tail->next, nullptr);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Regroup, JoinsNeighboursAcrossAShortGap) {
  MA* o = block(0, 0, 100, 100);
  append(&f, o);
  append(&f, block(110, 110, 100, 100));
  EXPECT_EQ(regroup(), "");
  ASSERT_EQ(list_of(&f), std::vector<MA*>{o});
  EXPECT_EQ(f.ma_tail, o);
  EXPECT_EQ(std::tie(o->start1, o->start2, o->end1, o->end2), std::make_tuple(0, 0, 210, 210));
  EXPECT_EQ(o->score, 100 + 100 - 16 - 5 * 10);
  EXPECT_EQ(chain_of(o), (Chain{{100, 0, 100}, {210, 0, 100}}));
  EXPECT_EQ(f.aligns_linked, 1u);
  // Passes W = 64, 1025, 16401: two alignments, then the joined one twice.
  EXPECT_EQ(f.aligns_postprocessed, 4u);
  // Pass 1: O alone, N with O on its diagonal, the joined O alone; then one
  // per later pass.
  EXPECT_EQ(f.grouping_tests, 6u);
}

TEST_F(Regroup, LeavesNeighboursWhoseJoinScoresNoBetter) {
  MA* o = block(0, 0, 100, 100);
  MA* n = block(150, 150, 100, 100);
  append(&f, o);
  append(&f, n);
  EXPECT_EQ(regroup(), "");
  EXPECT_EQ(list_of(&f), (std::vector<MA*>{o, n}));
  EXPECT_EQ(o->end2, 100);
  EXPECT_EQ(f.aligns_linked, 0u);
  EXPECT_EQ(f.aligns_postprocessed, 6u);
}

// Settings that switch the stage off leave the list as it is (only
// terminated at its tail) and count nothing.
TEST_F(Regroup, SwitchedOffLeavesTheListUnchanged) {
  const struct {
    double window;
    int32_t wmin, wmax;
  } cases[] = {{0.0, 64, 65536}, {1.0, 64, 65536}, {16.0, 200, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "-w " << c.window << " -W " << c.wmin << "," << c.wmax);
    gp_window = c.window;
    gp_win_min = c.wmin;
    gp_win_max = c.wmax;
    MA* o = block(0, 0, 100, 100);
    MA* n = block(110, 110, 100, 100);
    MA stray{};
    append(&f, o);
    append(&f, n);
    n->next = &stray;  // the stage must terminate the list itself
    EXPECT_EQ(regroup(), "");
    EXPECT_EQ(list_of(&f), (std::vector<MA*>{o, n}));
    EXPECT_EQ(o->end2, 100);
    EXPECT_EQ(f.aligns_postprocessed + f.aligns_linked + f.grouping_tests, 0u);
    free_list(&f);
  }
}

TEST_F(Regroup, EqualWindowBoundsRunOnePass) {
  gp_win_min = gp_win_max = 100;
  append(&f, block(0, 0, 100, 100));
  append(&f, block(110, 110, 100, 100));
  append(&f, block(5000, 9000, 100, 100));
  EXPECT_EQ(regroup(), "");
  EXPECT_EQ(list_of(&f).size(), 2u);
  EXPECT_EQ(f.aligns_postprocessed, 3u);
  EXPECT_EQ(f.aligns_linked, 1u);
}

// M, between O and N in list order, starts 100 after O's end: with W = 64
// O leaves the window before N arrives; W = 1025 keeps it and joins.
TEST_F(Regroup, WindowSizeDecidesWhetherDistantNeighboursMeet) {
  for (const bool narrow : {true, false}) {
    SCOPED_TRACE(narrow ? "-W 64,64" : "defaults");
    gp_win_min = 64;
    gp_win_max = narrow ? 64 : 65536;
    MA* o = block(0, 0, 100, 1000);
    MA* m = block(5000, 200, 50, 100);
    MA* n = block(250, 250, 100, 1000);
    append(&f, o);
    append(&f, m);
    append(&f, n);
    EXPECT_EQ(regroup(), "");
    if (narrow) {
      EXPECT_EQ(list_of(&f), (std::vector<MA*>{o, m, n}));
    } else {
      EXPECT_EQ(list_of(&f), (std::vector<MA*>{o, m}));
      EXPECT_EQ(o->end2, 350);
      EXPECT_EQ(o->score, 2000 - 16 - 5 * 150);
    }
    free_list(&f);
  }
}

TEST_F(Regroup, NeverJoinsAcrossSubjectChunks) {
  MA* a = block(0, 0, 100, 100, 0);
  MA* b = block(110, 110, 100, 100, 1);
  MA* c = block(220, 220, 100, 100, 0);
  append(&f, a);
  append(&f, b);
  append(&f, c);
  EXPECT_EQ(regroup(), "");
  EXPECT_EQ(list_of(&f), (std::vector<MA*>{a, b, c}));
  EXPECT_EQ(f.aligns_linked, 0u);
  EXPECT_EQ(f.aligns_postprocessed, 9u);  // three runs, three passes each
}

struct JoinCase {
  const char* name;
  MA* (*o)();
  MA* (*n)();
  bool joined;
  int32_t end, score;
  Chain chain;
};

const JoinCase kJoinCases[] = {
    // N's first tuple ends inside O's: N's first tuple that reaches past O's
    // first one is kept, trimmed to start at O's end.
    {"overlap", [] { return block(0, 0, 120, 1000); },
     [] { return make_ma(100, 100, 200, 200, 1000, {{100, 100, 10}, {110, 110, 90}}); }, true,
     200, 2000 - 16 - 5 * 20, Chain{{120, 0, 120}, {200, 0, 80}}},
    // The pair (O's third tuple, N's second) has the smallest gap product.
    {"closest pair", [] { return make_ma(0, 0, 150, 150, 1000, {{0, 0, 50}, {60, 60, 40}, {140, 140, 10}}); },
     [] { return make_ma(110, 110, 200, 200, 1000, {{110, 110, 20}, {155, 155, 45}}); }, true, 200,
     2000 - 16 - 5 * 40, Chain{{50, 0, 50}, {100, 0, 40}, {150, 0, 10}, {200, 0, 45}}},
    // Two touching pairs: the later one wins.
    {"touching", [] { return make_ma(0, 0, 120, 120, 1000, {{0, 0, 50}, {100, 100, 20}}); },
     [] { return make_ma(45, 45, 150, 150, 1000, {{45, 45, 15}, {110, 110, 40}}); }, true, 150,
     2000 - 16 - 5 * 75, Chain{{50, 0, 50}, {120, 0, 20}, {150, 0, 30}}},
    // Gap product 724 * 724 = 524176 is a pair, 725 * 725 = 525625 is not.
    {"product 724^2", [] { return block(0, 0, 100, 10000); }, [] { return block(824, 824, 100, 10000); },
     true, 924, 20000 - 16 - 5 * 724, Chain{{100, 0, 100}, {924, 0, 100}}},
    {"product 725^2", [] { return block(0, 0, 100, 10000); }, [] { return block(825, 825, 100, 10000); },
     false, 100, 10000, Chain{{100, 0, 100}}},
    // N lies inside O: no tuple of N reaches past O's first one.
    {"contained", [] { return block(0, 0, 300, 10000); },
     [] { return make_ma(100, 100, 250, 250, 10000, {{100, 100, 100}}); }, false, 300, 10000,
     Chain{{300, 0, 300}}},
};

TEST_F(Regroup, JoinPointAndSplice) {
  for (const JoinCase& c : kJoinCases) {
    SCOPED_TRACE(c.name);
    MA* o = c.o();
    MA* n = c.n();
    append(&f, o);
    append(&f, n);
    EXPECT_EQ(regroup(), "");
    EXPECT_EQ(list_of(&f), (c.joined ? std::vector<MA*>{o} : std::vector<MA*>{o, n}));
    EXPECT_EQ(o->start2, 0);
    EXPECT_EQ(o->end1, c.end);
    EXPECT_EQ(o->end2, c.end);
    EXPECT_EQ(o->score, c.score);
    EXPECT_EQ(chain_of(o), c.chain);
    EXPECT_EQ(f.aligns_linked, c.joined ? 1u : 0u);
    free_list(&f);
    f.aligns_linked = 0;
  }
}

// R is joined with S first; the joined R then links P (which ends with R
// and overlaps it) as its predecessor, and P absorbs it. R was the first
// alignment of its run: the list is relinked around it all the same.
TEST_F(Regroup, FirstAlignmentOfARunAbsorbed) {
  for (const bool preceded : {false, true}) {
    SCOPED_TRACE(preceded ? "after another run" : "at the list head");
    MA* z = nullptr;
    if (preceded) {
      z = block(0, 0, 50, 100, 0);
      append(&f, z);
    }
    MA* r = block(1000, 1000, 100, 1000, 1);
    MA* s = block(1110, 1110, 100, 1000, 1);
    MA* p = make_ma(0, 0, 1100, 1100, 1000, {{0, 0, 1000}}, 1);
    append(&f, r);
    append(&f, s);
    append(&f, p);
    EXPECT_EQ(regroup(), "* Warning : \"main_regroup() : prev_MA undefined\" \n");
    EXPECT_EQ(list_of(&f), (preceded ? std::vector<MA*>{z, p} : std::vector<MA*>{p}));
    EXPECT_EQ(f.ma_tail, p);
    EXPECT_EQ(std::tie(p->start2, p->end1, p->end2), std::make_tuple(0, 1210, 1210));
    const int32_t rs = 2000 - 16 - 5 * 10;
    EXPECT_EQ(p->score, 1000 + rs - 16 - 5 * 100);
    EXPECT_EQ(chain_of(p), (Chain{{1000, 0, 1000}, {1100, 0, 100}, {1210, 0, 100}}));
    EXPECT_EQ(f.aligns_linked, 2u);
    free_list(&f);
    f.aligns_linked = 0;
  }
}

// Many overlapping alignments on a few diagonals, with ties and duplicates:
// tables fill up, evict, and joins cascade. Under the address sanitizer
// this is the check that no element is used after it was freed.
TEST_F(Regroup, RandomOverlappingAlignmentsStayConsistent) {
  struct Setting {
    double window;
    int32_t wmin, wmax;
    bool size_at_last_end;
  } settings[] = {{16.0, 64, 65536, false}, {2.0, 10, 100000, true}, {16.0, 5, 5, false}};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (const Setting& st : settings) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " window " << st.window);
      gp_window = st.window;
      gp_win_min = st.wmin;
      gp_win_max = st.wmax;
      std::mt19937 rng(seed);
      auto uni = [&](int lo, int hi) { return lo + (int)(rng() % (uint32_t)(hi - lo + 1)); };
      std::vector<MA*> original;
      int32_t last_end = 0;
      MA* prev = nullptr;
      for (int i = 0; i < 300; ++i) {
        MA* m;
        if (prev && uni(0, 9) == 0) {
          m = make_ma(prev->start1, prev->start2, prev->end1, prev->end2, prev->score,
                      {{prev->start1, prev->start2, prev->end2 - prev->start2}}, prev->chunk);
        } else {
          const int32_t chunk = i < 200 ? 0 : 1;
          int32_t p2 = uni(100, 6000);
          int32_t diag = uni(-4, 4) * 3;
          const int32_t s2 = p2, s1 = p2 - diag + 200;
          std::vector<Seg> segs;
          const int k = uni(1, 4);
          for (int j = 0; j < k; ++j) {
            const int32_t len = uni(0, 60);
            segs.push_back({p2 - diag + 200, p2, len});
            p2 += len + uni(-8, 25);
            diag += uni(-2, 2);
          }
          const Seg& lastseg = segs.back();
          const int32_t tail = uni(0, 10);
          const int32_t e2 = std::max(lastseg.s2 + lastseg.len + tail, s2);
          const int32_t e1 = std::max(lastseg.s1 + lastseg.len + tail, s1);
          m = make_ma(s1, s2, e1, e2, uni(60, 3000), segs, chunk);
        }
        append(&f, m);
        original.push_back(m);
        last_end = std::max(last_end, m->end2);
        prev = m;
      }
      gv_seq[1].size = st.size_at_last_end ? last_end : 1000000;
      const std::string err = regroup();
      const std::string absorbed_first = "* Warning : \"main_regroup() : prev_MA undefined\" \n";
      for (size_t at = 0; at < err.size(); at += absorbed_first.size())
        ASSERT_EQ(err.substr(at, absorbed_first.size()), absorbed_first);

      const std::vector<MA*> kept = list_of(&f);
      EXPECT_EQ(kept.size() + f.aligns_linked, original.size());
      EXPECT_EQ(f.ma_tail, kept.back());
      // Kept alignments stay in their original order, and every chain is sound.
      size_t i = 0;
      for (MA* m : kept) {
        while (i < original.size() && original[i] != m) ++i;
        ASSERT_LT(i, original.size()) << "order changed";
        ASSERT_NE(m->tuples, nullptr);
        for (const tuple* t = m->tuples; t; t = t->next) EXPECT_GE(t->size, 0);
      }
      free_list(&f);
      f.aligns_linked = 0;
    }
  }
}

}  // namespace
