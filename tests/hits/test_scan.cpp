// Seed hit scanning: tuple growth, occurrence restrictions, single hits,
// hand-over to the chaining thread, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "hits/scan.h"
#include "hits_support.h"
#include "index/seeds.h"
#include "seq/fasta.h"
#include "seq/prepare.h"

namespace {

using hits_test::codes;
using hits_test::random_dna;
using hits_test::Worker;

void use_seeds(const char* patterns) {
  ParsePatternOption("-p", patterns);
}

void reset_delta_shift(int32_t delta) {
  gp_delta = delta;
  gp_delta_rho = gp_delta + gp_rho + 1;
  std::free(gv_delta_shift);
  gv_delta_shift = nullptr;
  initialise_deltashift();
}

class Scan : public testing::Test {
 protected:
  void SetUp() override {
    hits_test::default_search_parameters();
    SetDefaultSeeds();
    gp_trim = 0.001;
    gp_nbs = 0;  // no dots table: no progress dots
    gp_reverse = 2;
    reset_delta_shift(6);
    std::copy(not_indexable, not_indexable + 32, saved_);
  }
  void TearDown() override {
    std::copy(saved_, saved_ + 32, not_indexable);
    SetDefaultSeeds();
  }
  // Soft-masked letters give no seed key (as with -l).
  void mask_lower_case() {
    for (int c = 16; c < 32; ++c) not_indexable[c] = 1;
  }
  int8_t saved_[32];
};

struct Box {
  int32_t s1, e1, s2, e2, score;
  bool operator==(const Box&) const = default;
};

std::vector<Box> boxes(const Feature& f) {
  std::vector<Box> v;
  for (const MA* m = f.ma_head; m; m = m->next)
    v.push_back({m->start1, m->end1, m->start2, m->end2, m->score});
  return v;
}

std::vector<int32_t> sizes(const tuple* t) {
  std::vector<int32_t> v;
  for (; t; t = t->next) v.push_back(t->size);
  return v;
}

// Runs Assemble of seq1 against one subject chunk.
void assemble(Worker& w, const std::vector<uint8_t>& s1, const std::vector<uint8_t>& s2) {
  const int32_t size = (int32_t)s2.size();
  const int64_t start = 0;
  char name[] = "s";
  char* names[] = {name};
  Assemble(s1.data(), (int32_t)s1.size(), s2.data(), size, 1, names, &size, &start, &w.f);
}

TEST_F(Scan, DeltaShiftOrder) {
  reset_delta_shift(3);
  EXPECT_EQ(std::vector<int32_t>(gv_delta_shift, gv_delta_shift + 7),
            (std::vector<int32_t>{0, -1, 1, -2, 2, -3, 3}));
  reset_delta_shift(0);
  EXPECT_EQ(gv_delta_shift[0], 0);
  reset_delta_shift(6);
}

// One seed of span 5 over a 30-letter segment copied with substitutions,
// between soft-masked flanks that never match: hits one letter apart grow
// one tuple, a gap of two letters or more starts a new tuple of the chain.
TEST_F(Scan, HitsOnOneDiagonalGrowOrStartTuples) {
  mask_lower_case();
  use_seeds("#####");
  const std::string x = "ACGGTCATGCAAGTTCGATCCTAGGCTTAC";
  struct Case {
    std::vector<int> mutations;
    std::vector<int32_t> tuples;
  } cases[] = {
      {{}, {30}},
      {{15}, {30}},
      {{5, 20}, {30}},
      {{15, 16}, {15, 13}},
      {{15, 16, 17}, {15, 12}},
  };
  for (const Case& c : cases) {
    std::string y = x;
    for (int m : c.mutations) y[m] = y[m] == 'A' ? 'C' : 'A';
    // No 5-letter word of the copy occurs elsewhere in the segment.
    for (size_t i = 0; i + 5 <= y.size(); ++i)
      for (size_t j = 0; j + 5 <= x.size(); ++j)
        if (i != j) {
          ASSERT_NE(y.substr(i, 5), x.substr(j, 5)) << i << " " << j;
        }
    const auto s1 = codes(std::string(10, 'a') + x + std::string(10, 'a'));
    const auto s2 = codes(std::string(20, 'c') + y + std::string(10, 'c'));
    Worker w;
    assemble(w, s1, s2);
    ASSERT_EQ(w.alignments(), 1) << c.mutations.size();
    const MA* m = w.f.ma_head;
    EXPECT_EQ(sizes(m->tuples), c.tuples) << c.mutations.size();
    EXPECT_EQ((Box{m->start1, m->end1, m->start2, m->end2, 0}), (Box{10, 40, 20, 50, 0}));
    EXPECT_EQ(m->tuples->diag, 10);
    EXPECT_EQ(w.f.chains_built, 1u);
    EXPECT_EQ(w.f.aligns_tested, 1u);
    uint32_t windows = 0;  // words of the copy that match in place
    for (size_t i = 0; i + 5 <= y.size(); ++i) windows += y.substr(i, 5) == x.substr(i, 5);
    EXPECT_EQ(w.f.single_hits, windows);
    EXPECT_EQ(w.f.tl_head->next, nullptr);
    EXPECT_EQ(w.f.tl_tail, w.f.tl_head);
  }
}

// With one seed and -c 1 the first hit of the copy is extended at once;
// the hits inside its extension are dropped.  An extension that scores
// exactly the threshold is not kept.
TEST_F(Scan, SingleHitExtension) {
  mask_lower_case();
  use_seeds("#####");
  gp_hitcriterion = 1;
  const std::string x = "ACGGTCATGCAAGTTCGATCCTAGGCTTAC";  // 30 letters: 150
  const auto s1 = codes(std::string(10, 'a') + x + std::string(10, 'a'));
  const auto s2 = codes(std::string(20, 'c') + x + std::string(10, 'c'));
  {
    Worker w(149);
    assemble(w, s1, s2);
    EXPECT_EQ(w.f.single_hit_tests, 1u);
    EXPECT_EQ(w.f.single_hit_extensions, 1u);
    EXPECT_EQ(w.f.chains_built, 1u);
    ASSERT_EQ(w.alignments(), 1);
    EXPECT_EQ(sizes(w.f.ma_head->tuples), (std::vector<int32_t>{30}));
    EXPECT_EQ(w.f.ma_head->score, 150);
  }
  {
    Worker w(150);
    assemble(w, s1, s2);
    EXPECT_EQ(w.f.single_hit_tests, 1u);
    EXPECT_EQ(w.f.single_hit_extensions, 0u);
    EXPECT_EQ(w.f.chains_built, 1u);  // the second hit links to the first
    EXPECT_EQ(w.alignments(), 0);     // 150 does not beat 150
  }
}

// Query segments planted with 10% substitutions in two subject chunks, one
// across a hand-over point (16384): every copy is found once, and repeated
// runs give the same alignments and counters.
TEST_F(Scan, PlantedCopiesAcrossChunksAndHandOvers) {
  std::mt19937 rng(2024);
  const std::string q = random_dna(rng, 12000);
  std::string c0 = random_dna(rng, 40000), c1 = random_dna(rng, 20000);
  struct Plant {
    int chunk, at, from, len;
  } plants[] = {{0, 5000, 1000, 800}, {0, 16000, 4000, 900}, {0, 33000, 7000, 600},
                {1, 10000, 9000, 700}};
  for (const Plant& p : plants) {
    std::string seg = q.substr(p.from, p.len);
    for (char& ch : seg)
      if (rng() % 10 == 0) ch = "ACGT"[(std::string("ACGT").find(ch) + 1 + rng() % 3) % 4];
    (p.chunk ? c1 : c0).replace(p.at, p.len, seg);
  }
  const auto s1 = codes(q);
  const auto data = codes(c0 + c1);
  const int32_t sizes2[] = {40000, 20000};
  const int64_t starts2[] = {0, 40000};
  char n0[] = "c0", n1[] = "c1";
  char* names[] = {n0, n1};

  std::vector<std::vector<Box>> found;
  std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>> counters;
  std::vector<std::vector<int32_t>> chunks;
  for (int run = 0; run < 3; ++run) {
    Worker w(120);
    Assemble(s1.data(), 12000, data.data(), 60000, 2, names, sizes2, starts2, &w.f);
    found.push_back(boxes(w.f));
    counters.emplace_back(w.f.single_hits, w.f.chains_built, w.f.aligns_tested,
                          w.f.aligns_detected);
    std::vector<int32_t> ch;
    for (const MA* m = w.f.ma_head; m; m = m->next) ch.push_back(m->chunk);
    chunks.push_back(ch);
    EXPECT_EQ(w.f.subject_chunk, 2);
    EXPECT_EQ(w.f.tl_head->next, nullptr);
  }
  for (int run = 1; run < 3; ++run) {
    EXPECT_EQ(found[run], found[0]);
    EXPECT_EQ(counters[run], counters[0]);
  }
  for (const Plant& p : plants) {
    int covering = 0;
    for (size_t i = 0; i < found[0].size(); ++i) {
      const Box& b = found[0][i];
      if (chunks[0][i] != p.chunk) continue;
      const int32_t ov2 = std::min(b.e2, p.at + p.len) - std::max(b.s2, p.at);
      const int32_t ov1 = std::min(b.e1, p.from + p.len) - std::max(b.s1, p.from);
      if (ov2 > p.len * 9 / 10 && ov1 > p.len * 9 / 10) ++covering;
    }
    EXPECT_EQ(covering, 1) << "plant at " << p.at;
  }
  EXPECT_EQ(found[0].size(), 4u);
  EXPECT_GT(std::get<0>(counters[0]), 0u);
}

// In the forward self comparison only occurrences ending more than -T
// letters before the scanned window are used: a copy at distance 1000 is
// reported with -T 999 and not with -T 1000; the main diagonal never is.
TEST_F(Scan, SelfForwardKeepsCopiesFartherThanTandems) {
  std::mt19937 rng(99);
  std::string s = random_dna(rng, 3000);
  s.replace(1500, 400, s.substr(500, 400));
  const auto seq = codes(s);
  for (auto [tandems, expected] : {std::pair{999, 1}, std::pair{1000, 0}, std::pair{16, 1}}) {
    gp_tandems = tandems;
    Worker w(60);
    AssembleSelfForward(seq.data(), 3000, &w.f);
    ASSERT_EQ(w.alignments(), expected) << tandems;
    for (const MA* m = w.f.ma_head; m; m = m->next) {
      EXPECT_EQ(m->start2 - m->start1, 1000);
      for (const tuple* t = m->tuples; t; t = t->next) EXPECT_EQ(t->diag, 1000);
    }
    EXPECT_EQ(w.f.diag_offset, 0);
  }
}

// Against its own reverse complement an inverted repeat is reported once.
TEST_F(Scan, SelfReverseKeepsOneOfEachMirrorPair) {
  std::mt19937 rng(3);
  std::string s = random_dna(rng, 4000);
  std::string seg = s.substr(600, 500);
  std::string rc(seg.rbegin(), seg.rend());
  for (char& ch : rc) ch = "TGCA"[std::string("ACGT").find(ch)];
  s.replace(2500, 500, rc);
  const auto fwd = codes(s);
  std::vector<uint8_t> rev(fwd.size());
  for (size_t i = 0; i < fwd.size(); ++i) rev[fwd.size() - 1 - i] = complement_code[fwd[i]];
  Worker w(150, 0);
  w.f.strand = 1;
  AssembleSelfReverse(rev.data(), fwd.data(), 4000, &w.f);
  ASSERT_EQ(w.alignments(), 1);
  const MA* m = w.f.ma_head;
  // Sequence 1 positions count on the reverse complement: the pair is
  // (rc 1000, forward 600) and its mirror (rc 2900, forward 2500); the
  // occurrence test q < L1 - e keeps the first (extended by a few letters
  // that match by chance).
  EXPECT_LE(m->start1, 1000);
  EXPECT_GE(m->end1, 1500);
  EXPECT_LE(m->start2, 600);
  EXPECT_GE(m->end2, 1100);
  EXPECT_LT(m->end1 - m->start1, 600);
  EXPECT_EQ(w.f.diag_offset, 4000);
}

TEST_F(Scan, EmptyOrShortSubjectOnlyRunsTheFinalPass) {
  std::mt19937 rng(1);
  const auto s1 = codes(random_dna(rng, 500));
  for (const std::string& subject : {std::string(), std::string("ACGTACGTAC")}) {
    Worker w;
    assemble(w, s1, codes(subject));
    EXPECT_EQ(w.f.single_hits, 0u);
    EXPECT_EQ(w.alignments(), 0);
    EXPECT_EQ(w.f.tl_tail, w.f.tl_head);
    EXPECT_EQ(w.f.subject_chunk, 1);
  }
}

}  // namespace
