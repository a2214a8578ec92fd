// The =/X CIGAR, the cs tag and the edit distance of known columns.
#include <gtest/gtest.h>

#include <string>

#include "report/difference.h"
#include "seq/fasta.h"

namespace {

// One code per letter with no terminator stored, so element i belongs to letter i and run offsets
// can index the result directly.
std::vector<uint8_t> codes(const char* letters) {
  std::vector<uint8_t> v;
  for (const char* c = letters; *c; ++c) v.push_back((uint8_t)letter_code((unsigned char)*c));
  return v;
}

// The columns of two gapped texts of equal length ('-' a gap).
AlignmentColumns columns(const char* t1, const char* t2) {
  AlignmentColumns c;
  c.first1 = c.first2 = 0;
  int32_t p = 0, r = 0;
  for (size_t k = 0; t1[k]; ++k) {
    // A gap in t1 is tested first and gives D; equal and unequal letters both give M, so telling =
    // from X is left to the functions under test.
    const char op = t1[k] == '-' ? 'D' : t2[k] == '-' ? 'I' : 'M';
    if (!c.runs.empty() && c.runs.back().op == op)
      ++c.runs.back().length;
    else
      c.runs.push_back({op, 1, p, r});
    if (op != 'D') ++p;
    if (op != 'I') ++r;
  }
  c.end1 = p;
  c.end2 = r;
  return c;
}

// Drops the gaps, so that the letters line up with the p and r offsets that columns() counts.
std::string strip(const char* t) {
  std::string s;
  for (const char* c = t; *c; ++c)
    if (*c != '-') s.push_back(*c);
  return s;
}

struct Case {
  const char* name;
  const char* query;    // sequence 1, gapped
  const char* subject;  // sequence 2, gapped
  const char* cigar, *cs, *cs_long;
  // Mismatched columns plus every gapped letter: 1D and 2D at the ends make 3.
  int64_t nm;
};

TEST(Difference, KnownColumns) {
  const Case cases[] = {
      {"identical", "ACGT", "ACGT", "4=", ":4", "=ACGT", 0},
      {"substitution, subject letter first", "ACGTA", "ACTTA", "2=1X2=", ":2*tg:2", "=AC*tg=TA", 1},
      {"insertion and deletion", "AC-GTTA", "ACAGT-A", "2=1D2=1I1=", ":2-a:2+t:1", "=AC-a=GT+t=A", 2},
      {"case ignored, U as T, lower-case letters",  "acgU", "ACGT", "4=", ":4", "=ACGT", 0},
      {"N facing N is a mismatch", "ANA", "ANA", "1=1X1=", ":1*nn:1", "=A*nn=A", 1},
      {"ambiguity codes alike", "RYA", "RYC", "2=1X", ":2*ca", "=RY*ca", 1},
      {"gaps at both ends", "-AC--", "GAC" "TT", "1D2=2D", "-g:2-tt", "-g=AC-tt", 3},
      {"neighbouring substitutions", "AAAA", "CCAA", "2X2=", "*ca*ca:2", "*ca*ca=AA", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto q = codes(strip(c.query).c_str());
    const auto s = codes(strip(c.subject).c_str());
    const AlignmentColumns cols = columns(c.query, c.subject);
    std::string out;
    append_eqx_cigar(&out, cols, q.data(), s.data());
    EXPECT_EQ(out, c.cigar);
    // The writers append, so the previous text has to go first.
    out.clear();
    append_cs(&out, cols, q.data(), s.data(), false);
    EXPECT_EQ(out, c.cs);
    out.clear();
    append_cs(&out, cols, q.data(), s.data(), true);
    EXPECT_EQ(out, c.cs_long);
    EXPECT_EQ(edit_distance(cols, q.data(), s.data()), c.nm);
  }
}

// Same rows as the insertion and deletion case above, with M where that one has =.
TEST(Difference, PlainCigarKeepsTheRuns) {
  const AlignmentColumns cols = columns("AC-GTTA", "ACAGT-A");
  std::string out;
  append_cigar(&out, cols);
  EXPECT_EQ(out, "2M1D2M1I1M");
}

}  // namespace
