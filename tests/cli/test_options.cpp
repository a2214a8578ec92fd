// The option parser: the substitution matrix fills, the cost and value
// options, file names. Error paths are covered by the whole-program tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/options.h"
#include "core/params.h"
#include "report/sort.h"
#include "seq/fasta.h"

namespace {

// Runs whole command lines through ParseArguments and compares the global parameters, the
// substitution matrix and the stderr text with fixed expectations. The parameters are process-wide
// globals, so the fixture copies those listed in its tables before a test and writes them back
// afterwards. The parse helper puts the program name and a real FASTA file around the given
// options, so a test spells out just the options it is about. A second parse inside one test
// starts from the values the first one left, as when -M 3 replaces a full matrix.
int code(char letter) { return letter_code((unsigned char)letter); }
int32_t score(char a, char b) { return gp_substitution[code(a)][code(b)]; }

// Every parameter a test may change, put back after each test.
struct Saved {
  // Entry i holds the value behind the i-th pointer of the ints array in SetUp, so the two lists
  // and their lengths have to change together; reals follows the same rule.
  int32_t ints[16];
  int32_t costs[4];
  double reals[7];
  ma_key_fn keys[2];
  int32_t matrix[32][32];
  int8_t lowercase_codes[32];
};

class Params : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The matrix pointer tells whether another suite of the same program has already set the
    // tables up; if so they are kept.
    if (!gp_substitution) InitParameters();
    std::FILE* f = std::fopen(file_name().c_str(), "w");
    std::fputs(">a\nACGT\n", f);
    std::fclose(f);
  }
  // The process id keeps test processes that run side by side from writing to the same file.
  static std::string file_name() { return ::testing::TempDir() + "kelp_params_test_" + std::to_string(getpid()) + ".fa"; }

  void SetUp() override {
    int32_t* ints[16] = {&gp_display, &gp_reverse, &gp_lowercase, &gp_sort, &gp_sort_mode,
                         &gp_matrix, &gp_gap_open, &gp_gap_extend, &gp_max_cost, &gp_user_matrix,
                         &gp_mutations, &gp_indels, &gp_alpha, &gp_win_min, &gp_win_max,
                         &gp_nbfiles};
    // Copies the addresses, not the values, so that the loops here and in TearDown can reach the
    // globals by index.
    std::memcpy(int_slots_, ints, sizeof ints);
    double* reals[7] = {&gp_lambda, &gp_k, &gp_entropy, &gp_expectation, &gp_mutations_fraction,
                        &gp_indels_fraction, &gp_alpha_fraction};
    std::memcpy(real_slots_, reals, sizeof reals);
    for (int i = 0; i < 16; ++i) saved_.ints[i] = *int_slots_[i];
    for (int i = 0; i < 7; ++i) saved_.reals[i] = *real_slots_[i];
    std::memcpy(saved_.costs, gp_costs, sizeof gp_costs);
    saved_.keys[0] = gp_sort_key;
    saved_.keys[1] = gp_group_key;
    // gp_substitution is an array of row pointers, so the scores are copied row by row; copying
    // from the array itself would take the pointers.
    for (int i = 0; i < 32; ++i) std::memcpy(saved_.matrix[i], gp_substitution[i], 32 * sizeof(int32_t));
    std::memcpy(saved_.lowercase_codes, not_indexable, sizeof not_indexable);
  }

  void TearDown() override {
    for (int i = 0; i < 16; ++i) *int_slots_[i] = saved_.ints[i];
    for (int i = 0; i < 7; ++i) *real_slots_[i] = saved_.reals[i];
    std::memcpy(gp_costs, saved_.costs, sizeof gp_costs);
    gp_sort_key = saved_.keys[0];
    gp_group_key = saved_.keys[1];
    for (int i = 0; i < 32; ++i) std::memcpy(gp_substitution[i], saved_.matrix[i], 32 * sizeof(int32_t));
    std::memcpy(not_indexable, saved_.lowercase_codes, sizeof not_indexable);
    std::memset(gp_filename, 0, sizeof gp_filename);
  }

  // Parses `options` followed by the test file as a command line of its own
  // (the file count starts again); returns what went to stderr.
  static std::string parse(std::vector<std::string> options) {
    // Without this reset, a second parse in the same test would add its file to the one already
    // counted.
    gp_nbfiles = 0;
    options.insert(options.begin(), "kelp");
    options.push_back(file_name());
    // These pointers lead into the strings of options, so that vector must be complete by now: a
    // later insertion could move the strings and leave the pointers dangling. The closing null is
    // not part of the count passed to the parser.
    std::vector<char*> argv;
    for (std::string& s : options) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    ParseArguments((int)options.size(), argv.data());
    return ::testing::internal::GetCapturedStderr();
  }

  static std::vector<int32_t> costs() { return {gp_costs[0], gp_costs[1], gp_costs[2], gp_costs[3]}; }

  int32_t* int_slots_[16];
  double* real_slots_[7];
  Saved saved_;
};

const char kMatchWarning[] = "* Warning : \"match costs are converted into positive value\" \n";
const char kMismatchWarning[] =
    "* Warning : \"mismatch costs (transition/transversion/other) are converted into negative "
    "values\" \n";

// Upper and lower case score alike, and so do U and T. An ambiguity letter such as R gets -3
// against A or G, the letters it covers, and 5 against itself, while N gets -4 even against N.
TEST_F(Params, DefaultMatrixScoresLettersByClass) {
  struct Case {
    char a, b;
    int32_t expected;
  };
  const Case cases[] = {
      {'A', 'A', 5},  {'A', 'a', 5},  {'g', 'G', 5},  {'A', 'G', -3}, {'C', 't', -3},
      {'A', 'C', -4}, {'G', 'T', -4}, {'R', 'A', -3}, {'R', 'G', -3}, {'R', 'R', 5},
      {'R', 'C', -4}, {'Y', 'T', -3}, {'R', 'Y', -4}, {'N', 'A', -4}, {'N', 'N', -4},
      {'A', 'K', -4}, {'U', 'T', 5},  {'T', 'u', 5},  {'U', 'U', 5},  {'u', 'U', 5},
      {'U', 'C', -3}, {'A', 'U', -4}, {'U', 'N', -4}, {'y', 'u', -3},
  };
  for (const Case& c : cases) EXPECT_EQ(score(c.a, c.b), c.expected) << c.a << " against " << c.b;
  EXPECT_EQ(gp_max_cost, 5);
}

// A single value gives the match cost and, with a minus sign, the other three. With two values the
// second also fills transition and other. With three, as in 2,-1,-2, the missing fourth takes the
// mismatch -1 and not the transition -2.
TEST_F(Params, CostListsFollowTheSignAndFillRules) {
  struct Case {
    std::vector<std::string> options;
    std::vector<int32_t> costs;
    std::string warnings;
  };
  const Case cases[] = {
      {{"-C", "3"}, {3, -3, -3, -3}, ""},
      {{"-C", "5,4"}, {5, -4, -4, -4}, kMismatchWarning},
      {{"-C", "-5"}, {5, -5, -5, -5}, kMatchWarning},
      {{"-C", "-2,3"}, {2, -3, -3, -3}, std::string(kMatchWarning) + kMismatchWarning},
      {{"-C", "2,-1,-2"}, {2, -1, -2, -1}, ""},
      {{"-C", "2,-1,-2,-7junk"}, {2, -1, -2, -7}, ""},
      {{"-C", " 4, -6"}, {4, -6, -6, -6}, ""},
      // Values not given keep their earlier ones and are sign-checked too.
      {{"-C", "1,-1,-1,2", "-C", "3,-2"}, {3, -2, -2, -2}, kMismatchWarning},
      {{"-M", "0", "--Costs", "2,-5,-1"}, {2, -5, -1, -5}, ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own save and restore inside the one test, so costs left by one case
    // cannot fill the values missing from the next.
    SetUp();
    const std::string err = parse(c.options);
    EXPECT_EQ(costs(), c.costs) << c.options[1];
    EXPECT_EQ(err, c.warnings) << c.options[1];
    EXPECT_EQ(gp_user_matrix, 0);
    // One cell for each cost shows that the matrix was refilled and not just gp_costs: A-C is a
    // mismatch, A-G a transition, and N falls under other.
    EXPECT_EQ(score('A', 'A'), c.costs[0]);
    EXPECT_EQ(score('A', 'C'), c.costs[1]);
    EXPECT_EQ(score('A', 'G'), c.costs[2]);
    EXPECT_EQ(score('A', 'N'), c.costs[3]);
    TearDown();
  }
}

TEST_F(Params, SixteenValuesFillTheWholeMatrix) {
  // A row: 10 -1 -2 -3; C row: -4 20 -5 -6; G row: -7 -8 9 -9; T row: -10 -11 -12 8.
  parse({"-C", "10,-1,-2,-3,-4,20,-5,-6,-7,-8,9,-9,-10,-11,-12,8"});
  EXPECT_EQ(gp_user_matrix, 1);
  // The four costs are the first row of the list; the remaining twelve values show up in the
  // matrix alone.
  EXPECT_EQ(costs(), (std::vector<int32_t>{10, -1, -2, -3}));
  EXPECT_EQ(score('A', 'C'), -1);
  EXPECT_EQ(score('C', 'A'), -4);
  EXPECT_EQ(score('c', 'C'), 20);
  EXPECT_EQ(score('R', 'Y'), -1);  // R as A, Y as C
  EXPECT_EQ(score('g', 'y'), -8);
  EXPECT_EQ(score('T', 'T'), 8);
  EXPECT_EQ(score('U', 'G'), -12);  // U follows T
  EXPECT_EQ(score('A', 'u'), -3);
  // "Other" cells take the largest absolute score written before them: only
  // the A row's 10 before the N of row A, the C row's 20 from row C on.
  EXPECT_EQ(score('A', 'N'), -10);
  EXPECT_EQ(score('C', 'N'), -20);
  // Row N is filled after row C has raised the maximum to 20, so it holds -20 even in column A.
  EXPECT_EQ(score('N', 'A'), -20);
  EXPECT_EQ(gp_max_cost, 20);

  // A scoring set given after a full matrix takes over again: the flag drops to 0 and the cells
  // come from four costs.
  parse({"-M", "3"});
  EXPECT_EQ(gp_user_matrix, 0);
  EXPECT_EQ(costs(), (std::vector<int32_t>{5, -4, -3, -4}));
  EXPECT_EQ(score('C', 'C'), 5);
  EXPECT_EQ(score('C', 'N'), -4);
  EXPECT_EQ(gp_max_cost, 20);  // never lowered
}

TEST_F(Params, ScoringSetsReplaceCostsAndGaps) {
  parse({"-M", "0"});
  EXPECT_EQ(costs(), (std::vector<int32_t>{1, -3, -2, -3}));
  EXPECT_EQ(gp_gap_open, -8);
  EXPECT_EQ(gp_gap_extend, -2);
  // -G stands after -M here, so its gap costs replace those that the scoring set brought along.
  parse({"-M", "4", "-G", "-20,-3"});
  EXPECT_EQ(gp_matrix, 4);
  EXPECT_EQ(costs(), (std::vector<int32_t>{5, -4, -2, -4}));
  EXPECT_EQ(gp_gap_open, -20);
  EXPECT_EQ(gp_gap_extend, -3);
}

TEST_F(Params, ValueReadersTakeTheLeadingNumber) {
  // Leading blanks, a plus sign and trailing text are accepted, and a word without a number, like
  // abc, reads as 0.
  parse({"-d", "4abc", "-r", " +1", "-e", "abc", "-E", "1e-5", "-w", "0"});
  EXPECT_EQ(gp_display, 4);
  EXPECT_EQ(gp_reverse, 1);
  EXPECT_EQ(gp_entropy, 0.0);
  EXPECT_EQ(gp_expectation, 1e-5);

  // The opening cost 3 is turned into -3 with a warning, while the extension -2 already has the
  // right sign and stays.
  const std::string err = parse({"-G", "3,-2", "-W", " 5, 6", "-L", "0.3,0.1"});
  EXPECT_EQ(err, "* Warning : \"gaps costs are converted into negative values\" \n");
  EXPECT_EQ(gp_gap_open, -3);
  EXPECT_EQ(gp_gap_extend, -2);
  EXPECT_EQ(gp_win_min, 5);
  EXPECT_EQ(gp_win_max, 6);
  EXPECT_EQ(gp_lambda, 0.3);
  EXPECT_EQ(gp_k, 0.1);
}

TEST_F(Params, SortCodeSelectsCriterionAndGroupKeys) {
  struct Case {
    const char* code;
    int32_t mode;
    int unit;
  };
  // The tens digit selects the mode and the group key, the units digit the criterion key: 47 gives
  // mode 4 and unit 7, and the single digit 5 gives mode 0.
  for (const Case& c : {Case{"88", 8, 8}, Case{"5", 0, 5}, Case{"30", 3, 0}, Case{"47", 4, 7}}) {
    parse({"--sort", c.code});
    EXPECT_EQ(gp_sort, std::atoi(c.code));
    EXPECT_EQ(gp_sort_mode, c.mode);
    EXPECT_EQ(gp_sort_key, sort_criterion_keys[c.unit]) << c.code;
    EXPECT_EQ(gp_group_key, sort_group_keys[c.mode]) << c.code;
  }
}

TEST_F(Params, AfterTheLoop) {
  parse({"-l", "-m", "10", "-i", "20", "-a", "30"});
  // -l affects the upper half of the codes, 16 to 31; the lower half must still equal what SetUp
  // saved.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(not_indexable[c], saved_.lowercase_codes[c]) << c;
  for (int c = 16; c < 32; ++c) EXPECT_EQ(not_indexable[c], 1) << c;
  EXPECT_DOUBLE_EQ(gp_mutations_fraction, 0.10);
  EXPECT_DOUBLE_EQ(gp_indels_fraction, 0.20);
  EXPECT_DOUBLE_EQ(gp_alpha_fraction, 0.30);
  EXPECT_EQ(gp_nbfiles, 1);
  EXPECT_EQ(std::string(gp_filename[0]), file_name());
}

TEST_F(Params, FileNamesKeepTheirOrderAmongOptions) {
  const std::string first = file_name();
  parse({first, "-X", "30"});  // the helper appends the second name
  // The 30 after -X is taken as that option's value, so the count stays at two.
  EXPECT_EQ(gp_nbfiles, 2);
  EXPECT_EQ(std::string(gp_filename[0]), first);
  EXPECT_EQ(std::string(gp_filename[1]), first);
}

}  // namespace
