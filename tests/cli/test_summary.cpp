// Run summary: the parameters block and the statistics block, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/plan.h"
#include "cli/summary.h"
#include "core/budget.h"
#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "index/subject.h"
#include "index/seeds.h"
#include "stats/gumbel.h"

namespace {

// Pins the two text blocks that a run prints on stderr by comparing them with literal strings. The
// fixture fills the globals that PrintParameters and PrintStatistics read: costs, seeds, sequence
// sizes, base counts, budget and four counter contexts. A test then picks the file count, chunk
// and hit criterion, changes a few values and compares the captured text. These globals are shared
// with the rest of the test program, so the fixture copies many of them when it is constructed,
// before SetUp overwrites them, and TearDown puts them back.
class Summary : public ::testing::Test {
 protected:
  // The three sizes add up to 400, the total that SetUp stores beside them. gv_seq points into
  // this object, so the arrays have to live as long as the test prints.
  int32_t sizes1[3] = {100, 250, 50};
  int32_t sizes2[1] = {1000};
  // Two contexts make a pair: index 0 is printed in the f column and index 1 in the r column.
  // GoogleTest builds a new fixture for each test, so counts set in one test do not reach the
  // next.
  Feature contexts[4];
  int32_t saved_nbs = gp_nbs, saved_files = gp_nbfiles, saved_criterion = gp_hitcriterion;
  double saved_lambda = gp_lambda, saved_k = gp_k;
  // TearDown reads this array by position, from gap open at 0 to threads at 6; a new entry needs
  // the same index in both places.
  int32_t saved_rates[7] = {gp_gap_open, gp_gap_extend, gp_xdrop, gp_mutations,
                            gp_indels,   gp_alpha,      gp_threads};
  int32_t saved_costs[4] = {gp_costs[0], gp_costs[1], gp_costs[2], gp_costs[3]};

  // The printed values are set here: other tests of this program change them.
  void SetUp() override {
    SetDefaultSeeds();
    const int32_t costs[4] = {5, -4, -3, -4};
    std::copy(costs, costs + 4, gp_costs);
    gp_gap_open = -16;
    gp_gap_extend = -4;
    gp_xdrop = 25;
    gp_mutations = 25;
    gp_indels = 8;
    gp_alpha = 5;
    gp_threads = 3;
    // Comes after gp_threads is set, since it takes the slot count from it. The calling thread
    // itself counts as started, which is why the expected text says "at most 1 at once (1
    // started)" although three threads are allowed.
    BudgetStart(gp_threads);
    // 3 * 2^30 bytes print as 3072 MiB. The cast comes before the shift because the result does
    // not fit in 32 signed bits.
    gv_budget.bytes = int64_t(3) << 30;
    gv_budget.source = "--memory";
    // The table is allocated only if no earlier code did so, and it stays allocated for later
    // tests. It must exist before the fill, which has to follow the costs set above.
    if (!gp_substitution) gp_substitution = int_directtable(32, 32);
    FillSubstitutionMatrix();
    gv_seq[0].nbchunks = 3;
    gv_seq[0].size = 400;
    gv_seq[0].chunksize = sizes1;
    gv_seq[1].nbchunks = 1;
    gv_seq[1].size = 1000;
    gv_seq[1].chunksize = sizes2;
    // GC 30% in the first file, 65% in the second.
    int64_t counts[2][4] = {{35, 15, 15, 35}, {20, 25, 40, 15}};
    // Both rows add up to 100, so the two middle counts give the percentage directly: 15 + 15 = 30
    // and 25 + 40 = 65.
    computeFrequencies(counts);
    std::strcpy(gp_filename[0], "q.fa");
    std::strcpy(gp_filename[1], "s.fa");
    for (int i = 0; i < 4; ++i) gv_contexts[i] = &contexts[i];
    gp_rho = 135;
    gp_delta = 6;
    // Both constants carry more digits than are printed; the statistics block rounds them to six
    // decimals, 0.177582 and 0.162138.
    gp_lambda = 0.17758163578547423;
    gp_k = 0.162138091314863;
    gv_time_spent = 7;
  }
  void TearDown() override {
    gp_nbs = saved_nbs;
    gp_nbfiles = saved_files;
    gp_hitcriterion = saved_criterion;
    gp_lambda = saved_lambda;
    gp_k = saved_k;
    // The contexts are members of this fixture and die with it, so the global pointers must not
    // outlive the test.
    for (Feature*& c : gv_contexts) c = nullptr;
    std::copy(saved_costs, saved_costs + 4, gp_costs);
    // Rebuilt after the costs are back, so that it follows the restored costs and drops cells a
    // test wrote by hand.
    FillSubstitutionMatrix();
    SetDefaultSeeds();
    gp_gap_open = saved_rates[0];
    gp_gap_extend = saved_rates[1];
    gp_xdrop = saved_rates[2];
    gp_mutations = saved_rates[3];
    gp_indels = saved_rates[4];
    gp_alpha = saved_rates[5];
    gp_threads = saved_rates[6];
  }

  // Captures one call's output. Reading the capture also ends it, so a test can call this several
  // times and get separate texts.
  static std::string parameters() {
    ::testing::internal::CaptureStderr();
    PrintParameters();
    return ::testing::internal::GetCapturedStderr();
  }
  static std::string statistics() {
    ::testing::internal::CaptureStderr();
    PrintStatistics();
    return ::testing::internal::GetCapturedStderr();
  }
};

const std::string kRule =
    "\n-------------------------------------------------------------------------------\n";

// Everything after the file lines with the default settings.
const std::string kDefaultParameters =
    "* Parameters\n"
    "  seed[0]: pattern = \"###-#@-##@##\", weight = 18 bits, span = 12 bases\n"
    "  seed[1]: pattern = \"###--#-#--#-###\", weight = 18 bits, span = 15 bases\n"
    " original substitution costs (match,mismatch,transition,other) = 5,-4,-3,-4\n"
    "\t 5,-4,-3,-4\n"
    "\t-4, 5,-4,-3\n"
    "\t-3,-4, 5,-4\n"
    "\t-4,-3,-4, 5\n"
    "  gap costs (open,extend) = -16,-4\n"
    "  x-drop cost = 25\n"
    "  mutation rate = 25%\n"
    "  indels rate = 8%\n"
    "  tolerance  = 5%\n"
    "  -O limit reached = no\n"
    "  threads = 3\n"
    "  threads at work = at most 1 at once (1 started)\n"
    "  memory budget = 3072 MiB (--memory)\n";

TEST_F(Summary, TwoFilesWithASelectedChunk) {
  gp_nbfiles = 2;
  // Chunks are numbered from 1 here: 2 selects sizes1[1], 250 bp. The GC share stays that of the
  // whole first file, and the second file still shows its overall size.
  gp_nbs = 2;
  EXPECT_EQ(parameters(),
            kRule +
                "  first DNA file : \"q.fa\", 3 chunk(s), selected chunk: 2 (size : 250 bp, GC: "
                "30.00%)\n"
                "  second DNA file : \"s.fa\"  1 chunk(s), (overall size : 1000 bp,  GC: 65.00%)\n"
                "\n" +
                kDefaultParameters);
}

TEST_F(Summary, TwoFilesWithEveryChunk) {
  gp_nbfiles = 2;
  // Zero selects every chunk, so the overall size of 400 appears in place of a chunk's size.
  gp_nbs = 0;
  const std::string out = parameters();
  // Only the file lines are compared; the part from "* Parameters" on is covered by the test
  // above.
  EXPECT_EQ(out.substr(0, out.find("* Parameters")),
            kRule +
                "  first DNA file : \"q.fa\", 3 chunk(s), (overall size : 400 bp, GC: 30.00%)\n"
                "  second DNA file : \"s.fa\"  1 chunk(s), (overall size : 1000 bp,  GC: 65.00%)\n"
                "\n");
}

// The subject index is stated, in KiB rounded up, only once it was built.
TEST_F(Summary, SubjectIndexMemoryOnlyWhenBuilt) {
  gp_nbfiles = 2;
  gp_nbs = 2;
  const std::string without = parameters();
  EXPECT_EQ(without.find("subject index"), std::string::npos);
  // 45 MiB is 46080 KiB, and the extra byte forces the rounding up to 46081.
  gv_subject_index_bytes = 45 * 1024 * 1024 + 1;
  const std::string with = parameters();
  // Reset here because TearDown does not touch this global.
  gv_subject_index_bytes = 0;
  // The added line comes last, after the memory budget, and nothing else changes.
  EXPECT_EQ(with, without + "  subject index memory = 46081 KiB\n");
}

TEST_F(Summary, OneFileHasNoEmptyLine) {
  gp_nbfiles = 1;
  for (int32_t nbs : {0, 3}) {
    gp_nbs = nbs;
    const std::string line =
        nbs == 0 ? "  DNA file : \"q.fa\", 3 chunk(s), (overall size : 400 bp, GC: 30.00%)\n"
                 : "  DNA file : \"q.fa\", 3 chunk(s), selected chunk: 3 (size : 50 bp, GC: 30.00%)\n";
    // With one file the parameters follow the file line directly, whereas two files put an empty
    // line between them.
    EXPECT_EQ(parameters(), kRule + line + kDefaultParameters);
  }
}

TEST_F(Summary, SeedsCostsAndAdjustedMatrix) {
  gp_nbfiles = 1;
  gp_nbs = 1;
  // The expected text lists these seeds in the opposite order to the option. A '#' weighs two bits
  // and a '@' one: "##-#" gives 3 * 2 = 6 and "#@#--#" gives 3 * 2 + 1 = 7. The span counts every
  // position, the '-' included.
  ParsePatternOption("-p", "#@#--#,##-#");
  gp_costs[0] = 3;  // the costs line shows gp_costs, the matrix lines the matrix
  // Only one cell of the pair changes, so the output must show -12 at row 1, column 2 and still -4
  // at row 2, column 1. The value is also wider than the two-character column.
  gp_substitution[1][2] = -12;
  gp_substitution[3][3] = 10;
  const std::string out = parameters();
  const std::string from = out.substr(out.find("* Parameters"));
  // Stops before the gap costs, as the later lines do not depend on seeds or matrix.
  EXPECT_EQ(from.substr(0, from.find("  gap costs")),
            "* Parameters\n"
            "  seed[0]: pattern = \"##-#\", weight = 6 bits, span = 4 bases\n"
            "  seed[1]: pattern = \"#@#--#\", weight = 7 bits, span = 6 bases\n"
            " original substitution costs (match,mismatch,transition,other) = 3,-4,-3,-4\n"
            "\t 5,-4,-3,-4\n"
            "\t-4, 5,-12,-3\n"
            "\t-3,-4, 5,-4\n"
            "\t-4,-3,-4,10\n");
}

// Counter lines hold f, r and their sum, past 2^32 as well (a genome-sized
// run makes tens of billions of seed hits); the time lines hold seconds and
// each line's share of the eight tick sums.
TEST_F(Summary, StatisticsWithCountersAndTimes) {
  // A single selected chunk gives one pair block, and criterion 2 leaves out the two single-hit
  // test lines.
  gp_nbs = 1;
  gp_hitcriterion = 2;
  Feature& F = contexts[0];
  Feature& R = contexts[1];
  F.keys_removed = 3;
  R.keys_removed = 4;
  // The largest 32-bit value, so that the total, 28294967295, is right only if the sum is made in
  // 64 bits. Numbers longer than the nine-character column widen it instead of being cut.
  F.single_hits = 4294967295u;
  R.single_hits = 24000000000u;
  F.chains_built = 123456789;
  F.aligns_tested = 10;
  R.aligns_tested = 20;
  F.aligns_detected = 1;
  F.grouping_tests = 5;
  R.aligns_linked = 6;
  F.aligns_postprocessed = 7;
  R.aligns_postprocessed = 8;
  // Seconds: f 1, 2, 0.5, 0.5 and r 0.5, 0, 0.5, 1; all eight sum to 6.
  const uint32_t s = CLOCKS_PER_SEC;
  // Index ticks feed the pre-proc. line, scan the chain. line, align and post their own. The r
  // scan is left at zero. Because each share is truncated, the four printed percentages add up to
  // 97, not 100.
  F.ticks_index = s;
  F.ticks_scan = 2 * s;
  F.ticks_align = s / 2;
  F.ticks_post = s / 2;
  R.ticks_index = s / 2;
  R.ticks_align = s / 2;
  R.ticks_post = s;
  // Shares: (int)(100 * part / (6 s + 0.000001)) truncates the exact
  // quarters and sixths just below: 1.5/6 -> 24, 2/6 -> 33, 1/6 -> 16.
  EXPECT_EQ(statistics(),
            "* Statistical parameters\n"
            "  lambda = 0.177582\n"
            "  K      = 0.162138\n"
            "  rho    = 135\n"
            "  delta  = 6\n"
            "  ----\n"
            "  # keys removed     =   f:        3   r:        4   total:        7 \n"
            "  -\n"
            "  # single hit       =   f:4294967295   r:24000000000   total:28294967295 \n"
            "  # chains built     =   f:123456789   r:        0   total:123456789 \n"
            "  # align. tested    =   f:       10   r:       20   total:       30 \n"
            "  # align. detected  =   f:        1   r:        0   total:        1 \n"
            "  -\n"
            "  # grouping tests   =   f:        5   r:        0   total:        5 \n"
            "  # align. linked    =   f:        0   r:        6   total:        6 \n"
            "  # align. postpros  =   f:        7   r:        8   total:       15 \n"
            "  ----\n"
            "  pre-proc. cpu-time =   f:    1.00s   r:    0.50s   total:    1.50s [24%]\n"
            "  chain.(+) cpu-time =   f:    2.00s   r:    0.00s   total:    2.00s [33%]\n"
            "  align.(-) cpu-time =   f:    0.50s   r:    0.50s   total:    1.00s [16%]\n"
            "  post-pro. cpu-time =   f:    0.50s   r:    1.00s   total:    1.50s [24%]\n"
            "     real-time spent = 7s\n");
}

// Every chunk selected: a second pair block, all zero; criterion 1 adds
// the two single-hit lines and renames the scan time line.
TEST_F(Summary, SecondPairBlockAndSingleHitCriterion) {
  gp_nbs = 0;
  gp_hitcriterion = 1;
  contexts[0].single_hit_tests = 9;
  contexts[1].single_hit_extensions = 2;
  // With no ticks at all the small constant added to the divisor keeps the shares at 0% instead of
  // dividing zero by zero.
  const std::string zero_block =
      "  ----\n"
      "  # keys removed     =   f:        0   r:        0   total:        0 \n"
      "  -\n"
      "  # single hit       =   f:        0   r:        0   total:        0 \n"
      "  # single hit tests =   f:        0   r:        0   total:        0 \n"
      "  # single hit ext.s =   f:        0   r:        0   total:        0 \n"
      "  # chains built     =   f:        0   r:        0   total:        0 \n"
      "  # align. tested    =   f:        0   r:        0   total:        0 \n"
      "  # align. detected  =   f:        0   r:        0   total:        0 \n"
      "  -\n"
      "  # grouping tests   =   f:        0   r:        0   total:        0 \n"
      "  # align. linked    =   f:        0   r:        0   total:        0 \n"
      "  # align. postpros  =   f:        0   r:        0   total:        0 \n"
      "  ----\n"
      "  pre-proc. cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
      "  ch./h.(+) cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
      "  align.(-) cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
      "  post-pro. cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n";
  std::string first_block = zero_block;
  const std::string tests0 = "  # single hit tests =   f:        0   r:        0   total:        0 \n";
  const std::string ext0 = "  # single hit ext.s =   f:        0   r:        0   total:        0 \n";
  // The searched line must match zero_block character for character; otherwise find returns npos
  // and replace throws std::out_of_range.
  first_block.replace(first_block.find(tests0), tests0.size(),
                      "  # single hit tests =   f:        9   r:        0   total:        9 \n");
  first_block.replace(first_block.find(ext0), ext0.size(),
                      "  # single hit ext.s =   f:        0   r:        2   total:        2 \n");
  // The heading with lambda, K, rho and delta and the real-time line appear once, around both pair
  // blocks.
  EXPECT_EQ(statistics(),
            "* Statistical parameters\n"
            "  lambda = 0.177582\n"
            "  K      = 0.162138\n"
            "  rho    = 135\n"
            "  delta  = 6\n" +
                first_block + zero_block + "     real-time spent = 7s\n");
}

}  // namespace
