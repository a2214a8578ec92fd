// FASTQ input: one chunk per record, the qualities beside the letters,
// malformed records refused with the line of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"
#include "seq/fasta.h"

namespace {

using Strings = std::vector<std::string>;

TEST(Fastq, RecordsAreChunks) {
  struct Case {
    const char* what;
    std::string file;
    Strings names;
    Strings chunks;
    Strings quality;
  };
  const Case cases[] = {
      {"four-line records", "@r1\nACGT\n+\nIIII\n@r2\nGG\n+\n!~\n", {"r1", "r2"}, {"ACGT", "GG"},
       {"IIII", "!~"}},
      // The names are letters the FASTA reader would take as sequence; the
      // quality lines start with the characters that begin records and
      // FASTA headers.
      {"IUPAC names, quality lines starting with @, > and #",
       "@ACGT RYKM\nAC\n+ACGT RYKM\n@A\n@NNNN\nTT\n+\n>#\n@GATC\nCCA\n+\n#@>\n",
       {"ACGT_RYKM", "NNNN", "GATC"}, {"AC", "TT", "CCA"}, {"@A", ">#", "#@>"}},
      {"multi-line records", "@m\nACG\nTA\nc\n+m\n@@\n@@@\n+\n@n\nA\n+\n#\n", {"m", "n"},
       {"ACGTAc", "A"}, {"@@@@@+", "#"}},
      {"a quality line that looks like a whole record",
       "@x\nACGTACGTAC\n+\n@x\nA\n+\nI\n@y\nT\n+\nI\n", {"x"}, {"ACGTACGTAC"},
       {"@xA+I@yT+I"}},
      {"carriage returns, blank lines, no last line end",
       "\r\n@a\r\nAC\r\nGT\r\n+\r\nII\r\nJJ\r\n\r\n\n@b\r\nT\r\n+\r\nK", {"a", "b"},
       {"ACGT", "T"}, {"IIJJ", "K"}},
      {"blanks in sequence and quality lines", "@a\nA C\tG\n+\nI I I \n", {"a"}, {"ACG"},
       {"III"}},
      {"a record without letters is dropped", "@e\n\n+\n\n@f\nA\n+\nI\n@g\n+\n", {"f"}, {"A"},
       {"I"}},
      {"skipped characters drop their quality", "@s\nA.C-G\n+\n12345\n", {"s"}, {"ACG"},
       {"135"}},
  };
  for (const Case& c : cases) {
    Read r;
    read(c.file, &r, nullptr, true);
    // ASSERT, so that the checks below do not go on without a quality array.
    ASSERT_NE(r.s.quality, nullptr) << c.what;
    EXPECT_EQ(r.names(), c.names) << c.what;
    EXPECT_EQ(r.chunks(), c.chunks) << c.what;
    EXPECT_EQ(r.qualities(), c.quality) << c.what;
    expect_back_to_back(r, c.what);
  }
}

TEST(Fastq, IdentifiersCountsAndWarnings) {
  Read r;
  std::string err;
  // The '*' goes together with its quality, leaving three letters and III in read1.
  read("@read1 sample=3\nAC*G\n+\nIIII\n@read2\nTAC\n+\nIII\n", &r, &err, true);
  ASSERT_EQ(r.s.nbchunks, 2);
  EXPECT_EQ(chunk_identifier_length(r.s, 0), 5);
  EXPECT_EQ(chunk_identifier_length(r.s, 1), 5);
  EXPECT_EQ(r.qualities(), (Strings{"III", "III"}));
  // A word never spans two records: ACG and TAC only.
  EXPECT_EQ(std::vector<int64_t>(r.base, r.base + 4), (std::vector<int64_t>{2, 2, 1, 1}));
  int64_t words = 0;
  // Joined, ACGTAC would hold four words; kept apart, the records hold one each.
  for (int i = 0; i < 64; ++i) words += r.tri[i];
  EXPECT_EQ(words, 2);
  // A word's index is 16 * first + 4 * second + third, with A, C, G, T as 0 to 3: ACG is 6, TAC is
  // 49.
  EXPECT_EQ(r.tri[16 * 0 + 4 * 1 + 2], 1);
  EXPECT_EQ(r.tri[16 * 3 + 4 * 0 + 1], 1);
  EXPECT_EQ(err, "* Warning : file \"" + r.path +
                     "\" : invalid character '*' (\"0x2A\") on line 2, column 3 (ignored and not "
                     "reported anymore on this file)\n");
}

TEST(Fastq, QualityOnlyWhenAskedFor) {
  Read fq, fa;
  read("@a\nACGT\n+\nIIII\n", &fq);
  EXPECT_EQ(fq.s.quality, nullptr);
  EXPECT_EQ(fq.chunks(), Strings{"ACGT"});
  // Asking for qualities is no error on FASTA input; the pointer just stays null.
  read(">a\nACGT\n", &fa, nullptr, true);
  EXPECT_EQ(fa.s.quality, nullptr);
}

TEST(Fastq, MalformedRecords) {
  struct Case {
    const char* what;
    std::string file;
    int line;  // of the record's first line
  };
  const Case cases[] = {
      {"no + line before the next record", "@a\nACGT\nIIII\n@b\nA\n+\nI\n", 1},
      {"no + line at the end", "@a\nACGT\n", 1},
      {"name line only", "@a\nAC\n+\nII\n@b", 5},
      {"quality shorter than the sequence", "@a\nAC\n+\nII\n@b\nACGT\n+\nIII\n", 5},
      {"quality longer on its line", "@a\nACGT\n+\nIIIII\n", 1},
      {"quality longer on the next line", "@a\nACGT\n+\nIIII\nJ\n", 5},
      {"a FASTA record after a FASTQ one", "@a\nAC\n+\nII\n>b\nACGT\n", 5},
      {"a control byte in the quality", "@a\nAC\n+\nI\x01I\n", 1},
      {"carriage returns count as line ends", "@a\r\nAC\r\n+\r\nII\r\n@b\r\nA\r\n", 9},
  };
  for (const Case& c : cases)
    expect_refused(c.file,
                   "* Error : file \"FILE\" : malformed FASTQ record on line " +
                       std::to_string(c.line) + "\n",
                   c.what);
}

TEST(Fastq, WithoutLettersIsEmpty) {
  // Both records are well formed, with no letters and no qualities. They are dropped, and the file
  // is refused as empty, not as malformed.
  expect_refused("@a\n+\n\n@b\n\n+\n", "* Error : empty file \"FILE\"\n", "no letter");
}

}  // namespace
