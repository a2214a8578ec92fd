// Multi-FASTA reader: chunk table, letters, names and counts of small files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "seq/fasta.h"
#include "reader_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Each accepted byte must map back to itself through the table, so no two bytes can share a code.
// With 32 bytes accepted and codes below 32, every code is used exactly once.
TEST(LetterCode, ExactlyTheThirtyTwoLettersHaveCodes) {
  int accepted = 0;
  for (int c = 0; c < 256; ++c) {
    const int k = letter_code((unsigned char)c);
    if (k < 0) continue;
    ++accepted;
    ASSERT_LT(k, 32);
    EXPECT_EQ(nucleotide_letters[k], (char)c);
  }
  EXPECT_EQ(accepted, 32);
  // The round trip above would pass for any order of the table, so these two values pin the order
  // itself.
  EXPECT_EQ(letter_code('a'), 16);
  EXPECT_EQ(letter_code('b'), 31);
}

// Chunks are compared as decoded text, and their offsets by expect_back_to_back. With "a" = AC, an
// empty "b" and "c" = GG, the starts are 0 and 2 and the size is 4: the dropped chunk leaves no
// hole in any of the arrays.
TEST(CreateData, ChunkTable) {
  struct Case {
    const char* what;
    std::string file;
    Strings names;  // "@file" stands for the file's own name
    Strings chunks;
  };
  const Case cases[] = {
      {"no header", "ACGT\nAC\n", {"@file"}, {"ACGTAC"}},
      {"two chunks", ">a\nAC\nGT\n>b\nTTT", {"a", "b"}, {"ACGT", "TTT"}},
      {"empty chunk dropped with its name", ">a\n>b\nACGT\n", {"b"}, {"ACGT"}},
      {"empty chunk in the middle", ">a\nAC\n>b\n>c\nGG\n", {"a", "c"}, {"AC", "GG"}},
      {"header on the last line", ">a\nAC\n>b\n", {"a"}, {"AC"}},
      {"header without a line end", ">a\nAC\n>b", {"a"}, {"AC"}},
      {"all three header characters", ">a\nA\n#b\nC\n:c\nG\n", {"a", "b", "c"}, {"A", "C", "G"}},
      {"blanks in a name", ">chr1 test\tx \nA\n", {"chr1_test_x_"}, {"A"}},
      {"empty name", ">\nAC\n", {""}, {"AC"}},
      {"header characters inside a name", ">a>#:b\nAC\n", {"a>#:b"}, {"AC"}},
      {"carriage returns", ">a\r\nAC\r\nGT\r\n>b\rTT\r", {"a", "b"}, {"ACGT", "TT"}},
      {"other bytes skipped", ">a\nA-C*1G.T \t\x01\xff\n", {"a"}, {"ACGT"}},
      {"all letters, both cases", ">a\nACGTRYNUKWSMVHDB\nacgtrynukwsmvhdb\n", {"a"},
       {"ACGTRYNUKWSMVHDBacgtrynukwsmvhdb"}},
      {"letters before the first header", "GGGG\n>a\nAC\n", {"a"}, {"AC"}},
      {"only letters before empty headers", "ACG\n>a\n>b\n", {"@file"}, {"ACG"}},
  };
  for (const Case& c : cases) {
    Read r;
    read(c.file, &r);
    // The file's name exists only once read has written it, so the placeholder is replaced here
    // and not in the table.
    Strings names = c.names;
    for (std::string& n : names)
      if (n == "@file") n = r.path;
    EXPECT_EQ(r.names(), names) << c.what;
    EXPECT_EQ(r.chunks(), c.chunks) << c.what;
    expect_back_to_back(r, c.what);
  }
}

// Compares pointers, not text. The destructor of Read depends on this identity: it skips free for
// a name that points into its own path string.
TEST(CreateData, FileWithoutHeaderIsNamedByTheGivenString) {
  Read r;
  read("ACGT\n", &r);
  EXPECT_EQ(r.s.chunkname[0], r.path.c_str());  // referenced, not copied
}

// The 476 characters past the limit must not turn up in the sequence or as another chunk.
TEST(CreateData, NamesKeepTheirFirst1024Characters) {
  Read r;
  read(std::string(">") + std::string(1500, 'x') + "\nACGT\n", &r);
  EXPECT_EQ(r.names(), Strings{std::string(1024, 'x')});
  EXPECT_EQ(r.chunks(), Strings{"ACGT"});
}

TEST(CreateData, BaseAndTrinucleotideCounts) {
  // Index of a word as a base-4 number, first letter most significant: ACG is 16*0 + 4*1 + 2 = 6
  // and GTA is 16*2 + 4*3 + 0 = 44.
  auto word = [](const char* w) {
    auto v = [](char c) { return c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3; };
    return 16 * v(w[0]) + 4 * v(w[1]) + v(w[2]);
  };
  struct Case {
    const char* what;
    std::string file;
    std::vector<int32_t> base;
    // A run of n counted letters gives n - 2 words. uUt followed by acg on the next line is one
    // run of six, hence four words.
    Strings words;  // each occurrence listed
  };
  const Case cases[] = {
      {"overlapping words", ">x\nACGTA\n", {2, 1, 1, 1}, {"ACG", "CGT", "GTA"}},
      {"ambiguity letters do not break a word", ">x\nANCRG\n", {1, 1, 1, 0}, {"ACG"}},
      {"a header does", ">x\nAC\n>y\nGT\n", {1, 1, 1, 1}, {}},
      {"U and lower case count like T and upper case", ">x\nuUt\nacg\n", {1, 1, 1, 3},
       {"TTT", "TTA", "TAC", "ACG"}},
      {"a line end does not", ">x\nA\nC\nG\n", {1, 1, 1, 0}, {"ACG"}},
      {"letters before the first header are not counted", "GGGG\n>x\nACG\n", {1, 1, 1, 0}, {"ACG"}},
      {"unless they are the only chunk", "GGGT\n>x\n", {0, 0, 3, 1}, {"GGG", "GGT"}},
  };
  for (const Case& c : cases) {
    Read r;
    read(c.file, &r);
    // The counters are 64 bits wide and are narrowed here to the element type of the expected
    // vector.
    EXPECT_EQ(std::vector<int32_t>(r.base, r.base + 4), c.base) << c.what;
    int32_t expected[64] = {};
    for (const std::string& w : c.words) expected[word(w.c_str())] += 1;
    // All 64 cells are compared, so a word counted by mistake fails as well as a missing one.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(r.tri[i], expected[i]) << c.what << ", word " << i;
  }
}

// The arrays are added to, not cleared, so a caller wanting the counts of one file must zero them
// first. AAAA holds four A and two overlapping AAA: 10 + 4 and 7 + 2.
TEST(CreateData, CountsAddToTheRowGiven) {
  Read r;
  r.base[0] = 10;
  r.tri[0] = 7;
  read(">x\nAAAA\n", &r);
  EXPECT_EQ(r.base[0], 14);
  EXPECT_EQ(r.tri[0], 9);
}

TEST(CreateData, EachDistinctOtherCharacterIsReportedOnce) {
  Read r;
  std::string err;
  read(">a b\nAC*G\n\tT*1\r\n*", &r, &err);
  const std::string head = "* Warning : file \"" + r.path + "\" : invalid character ";
  const std::string tail = " (ignored and not reported anymore on this file)\n";
  EXPECT_EQ(err, head + "'*' (\"0x2A\") on line 2, column 3" + tail + head +
                     "'1' (\"0x31\") on line 3, column 4" + tail);
  EXPECT_EQ(r.chunks(), Strings{"ACGT"});
}

// Reads `bytes` with the identifier lengths asked for; the Read frees them.
int32_t* read_ids(const std::string& bytes, Read* r) {
  r->path = write_file(bytes);
  int32_t* ids = nullptr;
  // Only the identifier lengths are requested here, while read with `all` asks for the qualities
  // too.
  CreateData(r->path.c_str(), &r->s.data, &r->s.size, &r->s.nbchunks, &r->s.chunkname,
             &r->s.chunksize, &r->s.chunkstart, r->base, r->tri, &ids);
  std::remove(r->path.c_str());
  r->s.idlength = ids;
  return ids;
}

// Identifiers: each name up to its first space or tab, or the whole name
// when it would be empty.
TEST(CreateData, IdentifierLengths) {
  struct Case {
    const char* what;
    std::string file;
    Strings ids;
  };
  // Blanks are stored as underscores, so the end of an identifier can't be found in the stored
  // name: "chr1 test" becomes chr1_test, and only the length 4 tells where chr1 stops. A dropped
  // chunk must lose its length along with its name, or "cc" would be cut to one letter.
  const Case cases[] = {
      {"description after a space", ">chr1 test\tx \nA\n>chr2\tb\nC\n", {"chr1", "chr2"}},
      {"no blank", ">a_b\nA\n", {"a_b"}},
      {"leading space", "> x y\nA\n", {"_x_y"}},
      {"empty chunk gives its slot away", ">a b\n>cc d\nACGT\n", {"cc"}},
      {"cut at 1024 characters", std::string(">") + std::string(1500, 'x') + " y\nACGT\n", {std::string(1024, 'x')}},
  };
  for (const Case& c : cases) {
    Read r;
    read_ids(c.file, &r);
    Strings got;
    for (int32_t j = 0; j < r.s.nbchunks; ++j)
      got.push_back(std::string(r.s.chunkname[j], size_t(chunk_identifier_length(r.s, j))));
    EXPECT_EQ(got, c.ids) << c.what;
  }
  // A file without header: its name up to a blank.
  Read r;
  int32_t* ids = read_ids("ACGT\n", &r);
  ASSERT_NE(ids, nullptr);
  // Holds as long as the temporary path contains no blank.
  EXPECT_EQ(ids[0], (int32_t)r.path.size());
}

// Files that are not DNA. The DNA test counts every ASCII letter of a
// chunk's sequence lines, accepted or not, case ignored.
TEST(CreateData, ProteinIsRefused) {
  const std::string protein =
      "MKVLAAGIVGLLLAWQPSEAQELTRLDNGAYKSQWTEFGHHILVMKKRRAAAAEEEKLLLPPIQFLIELLKEEKLAQWEERTRRLLIKKEM"
      "KQFFDGVLP";
  // The cases sit right at the 100-letter limit, and dropping one letter must give 99, so the
  // length is checked before it is relied on.
  ASSERT_EQ(protein.size(), 100u);
  const std::string dna(100, 'A');
  struct Case {
    const char* what;
    std::string file;
    int line;  // of the refused chunk, 0 when the file is read
  };
  // X has no letter code but still counts. If only accepted letters did, the case with 74 u, 20 y
  // and 6 X would have 20 of 94 outside the set, about 21 percent, and would pass as DNA.
  const Case cases[] = {
      {"a protein", ">p\n" + protein + "\n", 1},
      {"in lower case, after a DNA chunk", ">d\n" + dna + "\n>p x\n" + protein.substr(0, 50) +
                                                "\n" + protein.substr(50) + "\n", 3},
      {"without header", "GS" + protein.substr(2) + "\n", 1},
      {"as a FASTQ record", "@d\n" + dna + "\n+\n" + std::string(100, 'I') + "\n@p\n" + protein +
                                "\n+\n" + std::string(100, 'I') + "\n", 5},
      {"99 letters say too little", ">p\n" + protein.substr(1) + "\n", 0},
      // 25 of 100 outside A, C, G, T, U and N is still DNA; 26 is not.
      {"ambiguity letters: a quarter", ">d\n" + std::string(75, 'n') + std::string(25, 'R') + "\n", 0},
      {"more than a quarter", ">d\n" + std::string(74, 'u') + std::string(20, 'y') + "XXXXXX\n", 1},
      {"header letters do not count", ">" + protein + "\n" + dna + "\n", 0},
      // Letters before the first header are dropped, unless no chunk after
      // a header holds any.
      {"a preamble before the first header", "GS" + protein.substr(2) + "\n>d\n" + dna + "\n", 0},
      {"a preamble that is the only chunk", "GS" + protein.substr(2) + "\n>d\n>e\n", 1},
  };
  for (const Case& c : cases) {
    if (c.line == 0) {
      Read r;
      read(c.file, &r);
      EXPECT_GE(r.s.nbchunks, 1) << c.what;
    } else {
      expect_refused(c.file,
                     "* Error : file \"FILE\" : chunk on line " + std::to_string(c.line) +
                         " looks like protein, not DNA\n",
                     c.what);
    }
  }
}

// The first byte past blanks and line ends must start one of the formats.
TEST(CreateData, NeitherFastaNorFastq) {
  // The literal after \x7f is split because E is a hex digit and would be read as part of the
  // escape. The string starting with a zero byte needs its length of 7 given, or it would end up
  // empty.
  const std::string refused[] = {"\x7f" "ELF\2\1>a\nACGT\n", std::string("\0>a\nAC\n", 7),
                                 "  \n1 ACGT\n", "*ACGT\n", "EFIL\n", "+\nIIII\n",
                                 "\xef\xbb\xbf>a\nAC\n"};
  for (const std::string& f : refused)
    expect_refused(f, "* Error : file \"FILE\" is neither FASTA nor FASTQ\n", f);
  struct Case {
    std::string file;
    int64_t letters;
  };
  // Expected sizes count sequence letters only: the FASTQ record gives 2, without its two quality
  // characters.
  const Case accepted[] = {{">a\nAC\n", 2},   {"#a\nAC\n", 2}, {":a\nAC\n", 2},
                           {"\n\t acgt\n", 4}, {"Nnn\n", 3},   {" \r\n@a\nAC\n+\nII\n", 2}};
  for (const Case& c : accepted) {
    Read r;
    read(c.file, &r);
    EXPECT_EQ(r.s.size, c.letters) << c.file;
  }
}

}  // namespace
