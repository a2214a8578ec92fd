// The memory plan over sizes and budgets: what it gives up, in which order,
// and when even the smallest plan does not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/plan.h"
#include "core/params.h"
#include "index/seeds.h"

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

struct Sizes {
  std::vector<int32_t> query;
  int64_t subject;
  int32_t threads;
};

// The Klebsiella pair: a chromosome and three plasmids against one genome.
const Sizes kBacteria{{5333942, 122799, 111195, 105974}, 5386705, 15};
// Short reads against the same genome: the subject index pays.
Sizes reads() {
  Sizes r{std::vector<int32_t>(2000, 150), 5386705, 8};
  return r;
}
// The subject index of one chunk of 5386705 letters, two 18-bit seeds, as
// index/subject estimates it: six bytes a window and the tables.
constexpr int64_t kSubjectIndex = 2 * (6 * 5386705 + 4 * (int64_t(1) << 18));

PlanInput input_of(const Sizes& r) {
  PlanInput in;
  in.letters_known = true;
  for (int32_t len : r.query) in.letters[0] += len;
  in.letters[1] = r.subject;
  in.chunks[0] = (int32_t)r.query.size();
  in.chunks[1] = 1;
  in.query_sizes = r.query;
  in.longest_subject = r.subject;
  return in;
}

MemoryBudget budget_of(int64_t bytes) {
  MemoryBudget b;
  b.bytes = bytes;
  b.given = true;
  b.source = "--memory";
  return b;
}

class Plan : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSeeds();
    gp_reverse = 2;
    gp_hitcriterion = 2;
    gp_hit_path = 0;
    gp_diag_store = 0;
    gp_mask_repeats = 0;
    gp_rho = 135;
    gp_delta = 6;
  }
  void TearDown() override { gp_threads = 1; }
  MemoryPlan plan(const Sizes& r, int64_t budget) {
    gp_threads = r.threads;
    return PlanMemory(input_of(r), budget_of(budget));
  }
};

// Does every expected step appear, in this order, and nothing else?
void expect_given_up(const MemoryPlan& p, const std::vector<std::string>& steps) {
  ASSERT_EQ(p.given_up.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_NE(p.given_up[i].find(steps[i]), std::string::npos) << p.given_up[i] << " / " << steps[i];
}

TEST_F(Plan, AmpleBudgetGivesUpNothing) {
  const MemoryPlan p = plan(kBacteria, 64 * 1024 * kMiB);
  EXPECT_TRUE(p.fits);
  expect_given_up(p, {});
  EXPECT_EQ(p.threads, 15);
  EXPECT_EQ(p.pairs, 3);  // a pair per four threads
  EXPECT_GT(p.ranges, 1);
  EXPECT_FALSE(p.inline_strands);
  EXPECT_TRUE(p.compact_store);  // several threads: scans at once
  EXPECT_LE(p.smallest, p.peak);
}

// One thread keeps the direct tables while they fit, and gives them up
// first, before anything else, when they do not.
TEST_F(Plan, OneThreadGivesUpTheDirectTablesFirst) {
  Sizes one = kBacteria;
  one.threads = 1;
  const MemoryPlan p = plan(one, 64 * 1024 * kMiB);
  EXPECT_TRUE(p.fits);
  EXPECT_FALSE(p.compact_store);
  const MemoryPlan q = plan(one, p.counted - 1);
  EXPECT_TRUE(q.fits);
  EXPECT_TRUE(q.compact_store);
  expect_given_up(q, {"compact diagonal store"});
}

// Each budget a little below what the previous plan needs gives up more,
// always named in the same order; every kind of step is met on the way
// down, and what is kept fits.
TEST_F(Plan, StepsAreGivenUpInOrder) {
  // (The compact store is taken from the start at 15 threads.)
  const std::vector<std::string> order = {"per scan instead of", "at once instead of",
                                          "strands one after the other", "instead of 15"};
  auto kind = [&](const std::string& step) {
    size_t k = 0;
    while (k < order.size() && step.find(order[k]) == std::string::npos) ++k;
    return k;
  };
  std::vector<bool> met(order.size(), false);
  MemoryPlan p = plan(kBacteria, 64 * 1024 * kMiB);
  for (int guard = 0; guard < 64 && p.fits; ++guard) {
    const MemoryPlan q = plan(kBacteria, p.counted - 1);
    if (!q.fits) break;
    EXPECT_LE(q.counted, p.counted - 1);
    for (size_t i = 0; i < q.given_up.size(); ++i) {
      const size_t k = kind(q.given_up[i]);
      ASSERT_LT(k, order.size()) << q.given_up[i];
      met[k] = true;
      if (i > 0) {
        EXPECT_LT(kind(q.given_up[i - 1]), k) << q.given_up[i - 1] << ", " << q.given_up[i];
      }
    }
    p = q;
  }
  for (size_t k = 0; k < order.size(); ++k) EXPECT_TRUE(met[k]) << order[k];
  // The last plan that fits is the smallest.
  EXPECT_EQ(p.ranges, 1);
  EXPECT_EQ(p.pairs, 1);
  EXPECT_TRUE(p.inline_strands);
  EXPECT_TRUE(p.compact_store);
  EXPECT_EQ(p.threads, 1);
}

TEST_F(Plan, BelowTheSmallestPlanDoesNotFit) {
  const MemoryPlan p = plan(kBacteria, 64 * kMiB);
  EXPECT_FALSE(p.fits);
  EXPECT_GT(p.smallest, 64 * kMiB);
  // The letters of both genomes and the reverse strand at least.
  EXPECT_GE(p.sequences, 2 * 5673910 + 5386705);
  const MemoryPlan q = plan(kBacteria, p.smallest);
  EXPECT_TRUE(q.fits);
  EXPECT_EQ(q.counted, p.smallest);
}

TEST_F(Plan, SubjectIndexGivenUpAfterTheCheaperSteps) {
  PlanInput in = input_of(reads());
  in.subject_index = in.subject_slice_floor = kSubjectIndex;
  gp_threads = 8;
  const MemoryPlan p = PlanMemory(in, budget_of(64 * 1024 * kMiB));
  ASSERT_TRUE(p.subject_index);
  EXPECT_EQ(p.subject_bytes, kSubjectIndex);
  EXPECT_EQ(p.slice_bytes, 0);
  // One chunk: no slice is smaller than the whole.
  const MemoryPlan q = PlanMemory(in, budget_of(p.counted - p.subject_bytes / 2));
  ASSERT_TRUE(q.fits);
  EXPECT_FALSE(q.subject_index);
  ASSERT_FALSE(q.given_up.empty());
  EXPECT_NE(q.given_up.back().find("no subject index"), std::string::npos);
}

// A subject of many chunks is indexed in slices before the index is
// given up; a slice holds what the rest of the plan leaves.
TEST_F(Plan, SubjectIndexInSlicesFirst) {
  Sizes r = reads();
  r.subject = 1000000000;
  PlanInput in = input_of(r);
  in.longest_subject = 2000000;
  in.subject_index = 6 * r.subject;
  in.subject_slice_floor = 6 * in.longest_subject;
  gp_threads = 8;
  const MemoryPlan p = PlanMemory(in, budget_of(64 * 1024 * kMiB));
  ASSERT_TRUE(p.subject_index);
  const int64_t budget = p.counted - p.subject_bytes + 100 * kMiB;
  const MemoryPlan q = PlanMemory(in, budget_of(budget));
  ASSERT_TRUE(q.fits);
  EXPECT_TRUE(q.subject_index);
  EXPECT_GT(q.slice_bytes, 0);
  EXPECT_LT(q.subject_bytes, in.subject_index / 4);
  EXPECT_LE(q.counted, budget);
  ASSERT_FALSE(q.given_up.empty());
  EXPECT_NE(q.given_up.back().find("in slices of at most"), std::string::npos);
  // Slices alone bring it within the budget: short chunks keep the same
  // number at once, each strand its own scanner.
  EXPECT_EQ(q.pairs, p.pairs);
  EXPECT_EQ(q.inline_strands, p.inline_strands);
  EXPECT_EQ(q.given_up.size(), 1u);
  // -c 1 cannot search slices: it scans.
  gp_hitcriterion = 1;
  const MemoryPlan c = PlanMemory(in, budget_of(budget));
  EXPECT_FALSE(c.subject_index && c.slice_bytes > 0 && c.subject_bytes < in.subject_index);
}

// Under -B every alignment of a chunk is held until its last slice: the
// plan sets an eighth of the budget aside for them, and the slices take
// less; one whole index holds only the kept ones.
TEST_F(Plan, SlicesUnderBestHoldAlignments) {
  Sizes r = reads();
  r.subject = 1000000000;
  PlanInput in = input_of(r);
  in.longest_subject = 2000000;
  in.subject_index = 6 * r.subject;
  in.subject_slice_floor = 6 * in.longest_subject;
  gp_threads = 8;
  const int64_t kept = 2 * in.letters[0];
  const MemoryPlan whole = PlanMemory(in, budget_of(64 * 1024 * kMiB));
  const int64_t budget = whole.counted - whole.subject_bytes + 2048 * kMiB;
  struct {
    int32_t best;
    int64_t ample, sliced;  // alignments held with each budget
  } cases[] = {{0, kept, kept}, {1, kept, budget / 8}};
  int64_t slice[2] = {0, 0};
  for (const auto& c : cases) {
    gp_best = c.best;
    EXPECT_EQ(PlanMemory(in, budget_of(64 * 1024 * kMiB)).alignments, c.ample) << c.best;
    const MemoryPlan q = PlanMemory(in, budget_of(budget));
    ASSERT_TRUE(q.fits && q.slice_bytes > 0) << c.best;
    EXPECT_EQ(q.alignments, c.sliced) << c.best;
    EXPECT_LE(q.counted, budget) << c.best;
    slice[c.best] = q.subject_bytes;
  }
  gp_best = 0;
  EXPECT_EQ(slice[0] - slice[1], budget / 8 - kept);
}

TEST_F(Plan, AddressSpaceCountsStacksAndArenas) {
  MemoryBudget b = budget_of(64 * 1024 * kMiB);
  gp_threads = 15;
  const MemoryPlan resident = PlanMemory(input_of(kBacteria), b);
  b.address_space = true;
  const MemoryPlan mapped = PlanMemory(input_of(kBacteria), b);
  EXPECT_EQ(resident.counted, resident.peak);
  EXPECT_EQ(mapped.counted, mapped.address_space);
  EXPECT_GT(mapped.address_space, mapped.peak + 15 * 8 * kMiB / 2);
}

// Stage 1 knows only the letters: it stops what cannot hold them.
TEST_F(Plan, FirstBoundFromLettersAlone) {
  PlanInput in;
  in.letters[0] = 1000000;
  in.letters[1] = 3000000000;
  gp_threads = 15;
  EXPECT_FALSE(PlanMemory(in, budget_of(2048 * kMiB)).fits);
  EXPECT_TRUE(PlanMemory(in, budget_of(4096 * kMiB)).fits);
}

TEST(MemorySize, Suffixes) {
  const struct {
    const char* text;
    int64_t bytes;
  } ok[] = {{"16G", 16 * 1024 * kMiB}, {"1.5G", 1536 * kMiB}, {"800M", 800 * kMiB},
            {"800m", 800 * kMiB},      {"4096K", 4 * kMiB},    {"2GiB", 2048 * kMiB},
            {"2GB", 2048 * kMiB},      {"1T", 1024 * 1024 * kMiB}, {"123", 123}};
  for (const auto& c : ok) {
    int64_t v = 0;
    EXPECT_TRUE(ParseMemorySize(c.text, &v)) << c.text;
    EXPECT_EQ(v, c.bytes) << c.text;
  }
  for (const char* bad : {"", "0", "-1G", "G", "12X", "1Gi", "1 G", "1e30", "nan", "0.1"}) {
    int64_t v = 0;
    EXPECT_FALSE(ParseMemorySize(bad, &v)) << bad;
  }
}

}  // namespace
