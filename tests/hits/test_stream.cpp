// Seed hits from the subject index: the scanner's visiting order, the
// path switch, and Assemble giving the scan's alignments and counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/records.h"
#include "hits/scan.h"
#include "hits/stream.h"
#include "hits_support.h"
#include "../index/index_fixture.h"
#include "index/keylist.h"
#include "index/seeds.h"
#include "index/subject.h"
#include "seq/fasta.h"

namespace {

using hits_test::codes;
using hits_test::random_dna;
using hits_test::Worker;

using Subject = SubjectLetters;

// One seed match: at counts from the start of the joined subject letters, not from the chunk, and
// q is the occurrence as the query index lists it. The defaulted equality lets whole hit lists be
// compared, order included.
struct Hit {
  int64_t at;
  int seed;
  int32_t q;
  bool operator==(const Hit&) const = default;
};

// The hits the scanner meets, in its order: chunk by chunk, position by
// position, seed by seed, occurrence by occurrence of the chunk's index.
std::vector<Hit> scanned_hits(const std::vector<uint8_t>& query, const Subject& sub) {
  std::vector<Hit> hits;
  std::vector<int32_t*> first(gp_seed_count), list(gp_seed_count);
  Feature f;
  for (int s = 0; s < gp_seed_count; ++s) {
    size_t a, b;
    CreateKeyList(query.data(), (int32_t)query.size(), s, &first[s], &a, &list[s], &b, &f);
  }
  for (size_t j = 0; j < sub.sizes.size(); ++j)
    for (int32_t p = 0; p < sub.sizes[j]; ++p)
      for (int s = 0; s < gp_seed_count; ++s) {
        uint32_t key;
        // The word must end inside its own chunk, so no hit joins letters of two neighbours. The
        // length test comes first and keeps seed_key from reading past the chunk.
        if (p + gp_seed_span[s] > sub.sizes[j] ||
            !seed_key(s, sub.letters.data() + sub.starts[j] + p, &key))
          continue;
        // first holds bucket bounds: the occurrences of key lie in list from first[key] up to, not
        // including, first[key + 1]. Equal bounds mean no hit.
        for (int32_t b = first[s][key]; b < first[s][key + 1]; ++b)
          hits.push_back({sub.starts[j] + p, s, list[s][b]});
      }
  for (int s = 0; s < gp_seed_count; ++s) {
    std::free(first[s]);
    std::free(list[s]);
  }
  return hits;
}

std::vector<Hit> streamed_hits(HitStream* hs) {
  std::vector<Hit> hits;
  Hit h;
  // Peek fills h without consuming the hit, so each round needs the Pop to move on; a false result
  // ends the stream.
  while (HitStreamPeek(hs, &h.at, &h.seed, &h.q)) {
    hits.push_back(h);
    HitStreamPop(hs);
  }
  return hits;
}

class Stream : public testing::Test {
 protected:
  void SetUp() override {
    hits_test::default_search_parameters();
    SetDefaultSeeds();
    gp_trim = 0.001;
    gp_nbs = 0;
    gp_reverse = 2;
    // 2 takes the stream whenever the index fits the subject. Without it a cost estimate could
    // choose the scan, and the comparisons would pit the scan against itself.
    gp_hit_path = 2;
    // The shift table depends on the search parameters, so the old one is dropped and rebuilt only
    // after they are set.
    std::free(gv_delta_shift);
    gv_delta_shift = nullptr;
    initialise_deltashift();
  }
  void TearDown() override {
    gp_hit_path = 0;
    SetDefaultSeeds();
  }
};

// Repeats give many occurrences per key on both sides; seeds of three
// spans meet at the same positions; one window per few positions makes
// the stream cross many window boundaries.
TEST_F(Stream, HitsComeInTheScannersOrder) {
  // The spans are 6, 9 and 15 letters, so the three-letter chunk ACG below can hold no word at
  // all.
  ParsePatternOption("-p", "####-#,###@#-###,###--#-#--#-###");
  std::mt19937 rng(17);
  const std::string unit = random_dna(rng, 60);
  std::string q = random_dna(rng, 500);
  for (int i = 0; i < 6; ++i) q += unit + random_dna(rng, 20);
  // This letter also reaches the subject: the copy of q from 100 placed at 1000 in c0 carries it
  // to position 1200.
  q[300] = 'N';
  std::string c0 = random_dna(rng, 3000), c1 = unit + unit, c2 = random_dna(rng, 900);
  c0.replace(1000, 400, q.substr(100, 400));
  c0.replace(2000, 60, unit);
  c2.replace(0, 60, unit);  // at the very start of a chunk
  c2.replace(840, 60, unit);  // and at its very end
  const Subject sub({c0, c1, "ACG", c2});
  const std::vector<uint8_t> x = codes(q);
  const std::vector<Hit> want = scanned_hits(x, sub);
  // Guards against two nearly empty lists agreeing trivially.
  ASSERT_GT(want.size(), 1000u);

  SubjectIndex* index = BuildSubjectIndex(sub.data);
  // 0 keeps the window that PrepareHitStream chose; the other values replace it before the first
  // Peek. Reading uses up a stream, so each round prepares a new one.
  for (int64_t window : {int64_t(0), int64_t(1), int64_t(7), int64_t(333)}) {
    HitStream hs;
    ASSERT_TRUE(PrepareHitStream(x.data(), (int32_t)x.size(), index, sub.data.size, &hs));
    EXPECT_EQ(hs.hits, want.size());
    EXPECT_EQ(hs.removed, 0u);
    if (window) {
      hs.window_len = window;
      hs.window_hits = 5;
    }
    EXPECT_EQ(streamed_hits(&hs), want) << "window " << window;
  }
  FreeSubjectIndex(index);
}

TEST_F(Stream, SwitchAndSubjectDecideThePath) {
  std::mt19937 rng(5);
  const std::string q = random_dna(rng, 400);
  // 5400 letters here against 5001 in the other subject; the total size is all that the mismatch
  // call below passes of that subject.
  const Subject sub({random_dna(rng, 5000) + q});
  const Subject other({random_dna(rng, 5001)});
  const std::vector<uint8_t> x = codes(q);
  SubjectIndex* index = BuildSubjectIndex(sub.data);
  HitStream hs;
  EXPECT_FALSE(PrepareHitStream(x.data(), 400, nullptr, sub.data.size, &hs));
  // An index of other letters is never used.
  EXPECT_FALSE(PrepareHitStream(x.data(), 400, index, other.data.size, &hs));
  gp_hit_path = 1;
  EXPECT_FALSE(PrepareHitStream(x.data(), 400, index, sub.data.size, &hs));
  gp_hit_path = 0;
  EXPECT_EQ(PrepareHitStream(x.data(), 400, index, sub.data.size, &hs),
            StreamIsCheaper(hs.hits, sub.data.size, gp_seed_count));
  EXPECT_TRUE(StreamIsCheaper(0, 1, 1));
  EXPECT_FALSE(StreamIsCheaper(UINT32_MAX, 5000, 2));
  FreeSubjectIndex(index);
}

// What both paths must agree on. Alignments are kept in list order, so a different order counts as
// a difference too.
struct Result {
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> alignments;
  std::vector<uint64_t> counters;
  int32_t min_score;
  bool operator==(const Result&) const = default;
};

Result assemble(const std::vector<uint8_t>& q, const Subject& sub, int32_t threshold,
                const SubjectIndex* index) {
  Worker w(threshold);
  // A null index makes Assemble scan. Everything compared is copied into r, because the Worker
  // ends with this function.
  w.f.subject_index = index;
  Assemble(q.data(), (int32_t)q.size(), sub.data.data, sub.data.size, sub.data.nbchunks,
           sub.data.chunkname, sub.data.chunksize, sub.data.chunkstart, &w.f);
  Result r;
  for (const MA* m = w.f.ma_head; m; m = m->next)
    r.alignments.emplace_back(m->chunk, m->start1, m->end1, m->start2, m->end2, m->score);
  const Feature& f = w.f;
  r.counters = {f.keys_removed,          f.single_hits,   f.single_hit_tests,
                f.single_hit_extensions, f.chains_built,  f.aligns_tested,
                f.aligns_detected,       (uint64_t)f.subject_chunk};
  r.min_score = f.min_score.load();
  return r;
}

// Copies of the query in two chunks, next to hand-over points; with -c 2
// and -c 1, with trimming that removes keys, and with a low -O limit.
TEST_F(Stream, AssembleGivesTheScansAlignmentsAndCounters) {
  std::mt19937 rng(2024);
  const std::string unit = random_dna(rng, 50);
  std::string q = random_dna(rng, 6000);
  for (int i = 0; i < 8; ++i) q.replace(500 + 300 * i, 50, unit);
  std::string c0 = random_dna(rng, 40000), c1 = random_dna(rng, 9000);
  // Each row is chunk, position in the chunk, position in the query. The 900-letter copies at
  // 16300 and 32700 span 16384 and its double, 32768.
  const int plants[][3] = {{0, 16300, 1000}, {0, 32700, 3000}, {0, 2000, 4500}, {1, 100, 200}};
  for (const auto& p : plants) {
    std::string seg = q.substr(p[2], 900);
    // About one letter in 12 changes, and always to another one: the index moves on by 1 to 3
    // modulo 4, so G (2) becomes T, A or C.
    for (char& ch : seg)
      if (rng() % 12 == 0) ch = "ACGT"[(std::string("ACGT").find(ch) + 1 + rng() % 3) % 4];
    (p[0] ? c1 : c0).replace(p[1], 900, seg);
  }
  const Subject sub({c0, c1});
  const std::vector<uint8_t> x = codes(q);
  struct Case {
    int32_t criterion;
    double trim;
    int32_t limit;
  } cases[] = {{2, 0.001, 1000000}, {1, 0.001, 1000000}, {2, 50.0, 1000000}, {1, 0.001, 1}};
  for (const Case& c : cases) {
    gp_hitcriterion = c.criterion;
    gp_trim = c.trim;
    gp_nbO = c.limit;
    const Result scan = assemble(x, sub, 60, nullptr);
    SubjectIndex* index = BuildSubjectIndex(sub.data);
    const Result stream = assemble(x, sub, 60, index);
    FreeSubjectIndex(index);
    EXPECT_EQ(stream, scan) << "-c " << c.criterion << " -t " << c.trim << " -O " << c.limit;
    // With a limit of 1 the list may be cut down, so only one alignment is required; otherwise the
    // four planted copies set the minimum.
    EXPECT_GE(scan.alignments.size(), c.limit == 1 ? 1u : 4u);
    // counters[0] is keys_removed. Were it zero, this case would not exercise trimming.
    if (c.trim > 1) {
      EXPECT_GT(scan.counters[0], 0u);
    }
    // A minimum score above the starting threshold of 60 shows that the limit really took effect.
    if (c.limit == 1) {
      EXPECT_GT(scan.min_score, 60);
    }
  }
  // The loop changes globals that TearDown does not reset; it restores only the hit path and the
  // seeds.
  hits_test::default_search_parameters();
}

}  // namespace
