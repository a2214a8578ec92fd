/*
 * Checks alignment displays character by character: query ruler, query, match line, subject,
 * subject ruler. Most tests turn letters into codes and anchors into an MA, display it, and
 * compare the captured text with one expected string built by the helpers. Two tests call the
 * column and flush functions directly, and the last checks number widths alone. The fixture lends
 * gv_seq[0] its own chunk lengths while a test runs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "align/display.h"
#include "core/rundata.h"
#include "test_traceback_support.h"

using namespace kelp_engine_test;

namespace {

// A ruler of the given length with labels at the given columns.
std::string ruler(std::vector<std::pair<int, const char*>> labels, int length) {
  // A label running past the end would lengthen the string, so callers list only labels that fit:
  // "|10" at column 9 needs a length of at least 12.
  std::string s(size_t(length), ' ');
  for (auto& [col, text] : labels) s.replace(size_t(col), std::strlen(text), text);
  return s;
}

std::string block(const std::string& top, const std::string& q, const std::string& m,
                  const std::string& s, const std::string& bottom) {
  return top + "\n" + q + "\n" + m + "\n" + s + "\n" + bottom + "\n\n";
}

class Display : public ::testing::Test {
 protected:
  Scoring sc;
  int32_t sizes[2] = {0, 0};
  int32_t* saved = nullptr;
  void SetUp() override {
    sc.set(5, -3, -4, 1);
    saved = gv_seq[0].chunksize;
    gv_seq[0].chunksize = sizes;
  }
  // The borrowed pointer leads into this fixture object, so it must be put back before the object
  // is destroyed, or gv_seq[0] would be left dangling.
  void TearDown() override { gv_seq[0].chunksize = saved; }
};

const char* kQuery = "TTGACCTAGGCATCGATTGCAGGCTAACGTTAGCCAGTAC";
const char* kSubject = "GGTTGACCTAGGCATCGATGCAGGCTAACGTTAGCCAGTAC";

TEST_F(Display, WorkedExampleForwardAndReverse) {
  auto q = codes(kQuery), s = codes(kSubject);
  sizes[0] = 40;
  Anchors a{{2, 4, 15}, {18, 19, 18}};
  const std::string qline = "GACCTAGGCATCGATTGCAGGCTAACGTTAGCCA";
  const std::string mline = "||||||||||||||| ||||||||||||||||||";
  const std::string sline = "GACCTAGGCATCGAT-GCAGGCTAACGTTAGCCA";
  // Labels give 1-based positions. The subject starts at index 4, so column 5 is number 10; the
  // gap in column 15 uses up no subject number and moves 20 from column 15 to 16.
  const std::string bottom = ruler({{5, "|10"}, {16, "|20"}, {26, "|30"}}, 34);
  {
    Capture out;
    MA m = make_ma(a, 2, 4, 36, 37);
    display_alignment_MA(q.data(), s.data(), &m);
    EXPECT_EQ(out.text(), block(ruler({{7, "|10"}, {17, "|20"}, {27, "|30"}}, 34), qline, mline,
                                sline, bottom));
  }
  {
    Capture out;
    MA m = make_ma(a, 2, 4, 36, 37, 1);
    display_alignment_MA(q.data(), s.data(), &m);
    // With the last argument 1, query numbers count down from the chunk length: column 8 holds
    // index 10, and 40 - 10 = 30. The letters and the subject ruler stay as in the forward case.
    EXPECT_EQ(out.text(), block(ruler({{8, "|30"}, {18, "|20"}, {28, "|10"}}, 34), qline, mline,
                                sline, bottom));
  }
}

TEST_F(Display, BlocksOfEightyColumns) {
  // Query numbers from 23, subject numbers from 1.
  std::string letters(110, 'A');
  for (size_t k = 0; k < letters.size(); ++k) letters[k] = "ACGT"[k % 4];
  auto q = codes(letters.c_str());
  auto s = codes(letters.c_str() + 22);
  sizes[0] = 110;
  // Column 7 holds query index 22 + 7 = 29, which is number 30. "|100" would need columns 77 to
  // 80, but the block ends at column 79.
  const std::string top80 = ruler({{7, "|30"}, {17, "|40"}, {27, "|50"}, {37, "|60"},
                                   {47, "|70"}, {57, "|80"}, {67, "|90"}},  // |100 at 77 does not fit
                                  80);
  const std::string bottom80 = ruler({{9, "|10"}, {19, "|20"}, {29, "|30"}, {39, "|40"},
                                      {49, "|50"}, {59, "|60"}, {69, "|70"}},  // |80 at 79 neither
                                     80);
  const std::string q80 = letters.substr(22, 80);
  const std::string full = block(top80, q80, std::string(80, '|'), q80, bottom80);
  {
    Capture out;
    Anchors a{{22, 0, 80}};
    MA m = make_ma(a, 22, 0, 102, 80);
    display_alignment_MA(q.data(), s.data(), &m);
    EXPECT_EQ(out.text(), full);  // the closing flush adds nothing
  }
  {
    Capture out;
    Anchors a{{22, 0, 81}};
    MA m = make_ma(a, 22, 0, 103, 81);
    display_alignment_MA(q.data(), s.data(), &m);
    const std::string last(1, letters[102]);
    // The 81st column opens a second block of one letter. Its numbers, 103 and 81, are not
    // multiples of ten, so each ruler is a single space.
    EXPECT_EQ(out.text(), full + block(" ", last, "|", last, " "));
  }
}

TEST_F(Display, LabelRunningPastTheLastColumnIsDropped) {
  auto q = codes("ACGTACGTACGTACGT"), s = q;
  sizes[0] = 16;
  struct Case {
    int32_t columns;
    std::string top;
  } cases[] = {
      {12, ruler({{9, "|10"}}, 12)},  // the label ends at the last column
      {11, std::string(8, ' ')},      // it would end one past it: dropped with the space before
  };
  for (const Case& k : cases) {
    Capture out;
    Anchors a{{0, 0, k.columns}};
    MA m = make_ma(a, 0, 0, k.columns, k.columns);
    display_alignment_MA(q.data(), s.data(), &m);
    const std::string letters = std::string("ACGTACGTACGTACGT").substr(0, size_t(k.columns));
    // Both sequences start at index 0, so one ruler serves above and below. With 11 columns it is
    // 8 characters long, shorter than the letter lines.
    EXPECT_EQ(out.text(),
              block(k.top, letters, std::string(size_t(k.columns), '|'), letters, k.top));
  }
}

TEST_F(Display, MatchCharactersAndCase) {
  // Lower case stays lower case and matches its upper-case twin; U faces T;
  // A/G is a transition, A/C a transversion.
  auto q = codes("acgUAAR");
  auto s = codes("ACGTGCN");
  sizes[0] = 7;
  Capture out;
  Anchors a{{0, 0, 7}};
  MA m = make_ma(a, 0, 0, 7, 7);
  display_alignment_MA(q.data(), s.data(), &m);
  // The last pair, R against N, is also expected to show a colon. Positions stop at 7, so neither
  // ruler has a label.
  EXPECT_EQ(out.text(), block("       ", "acgUAAR", "||||:.:", "ACGTGCN", "       "));
}

TEST_F(Display, TenDigitLabelsDoNotOverwriteEachOther) {
  Capture out;
  for (long k = 0; k < 40; ++k)
    display_add_column('A', 999999991 + k, '|', 'A', 999999991 + k);
  display_flush();
  // The label at column 9 is 11 characters wide and covers columns 9 to 19, so 1000000010, due at
  // column 19, is left out. The next one fills columns 29 to 39 and just fits.
  const std::string top = ruler({{9, "|1000000000"}, {29, "|1000000020"}}, 40);
  const std::string letters(40, 'A');
  EXPECT_EQ(out.text(), block(top, letters, std::string(40, '|'), letters, top));
}

TEST_F(Display, FlushOfAnEmptyBlockWritesNothing) {
  Capture out;
  display_flush();
  EXPECT_EQ(out.text(), "");
}

TEST(NumberWidth, DigitsAndSign) {
  struct Case {
    long v;
    int w;
  } cases[] = {{0, 1}, {9, 1}, {10, 2}, {999999999, 9}, {1000000000, 10}, {-1, 2}, {-10, 3},
               {LONG_MIN, 20}};
  // The sign counts as one character. With a 64-bit long, LONG_MIN has 19 digits plus the sign,
  // and its absolute value does not fit in a long.
  for (const Case& k : cases) EXPECT_EQ(number_width(k.v), k.w) << k.v;
}

}  // namespace
