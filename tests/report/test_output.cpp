// The result forms, written to a temporary stream and compared as text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/params.h"
#include "core/rundata.h"
#include "report/output.h"

namespace {

std::vector<uint8_t> codes(const std::string& letters) {
  static const char* abc = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
  std::vector<uint8_t> v;
  for (char c : letters) v.push_back((uint8_t)(std::strchr(abc, c) - abc));
  return v;
}

// First file: "q0" (100 letters) and "q1" (28): 128 letters.  Second file:
// "s0" (40) and "s1" (24): 64 letters.  With lambda = ln 2 and K = 1 the bit
// score equals the score and E = 128 x 64 x 2^-score = 2^(13 - score).
class OutputTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> data1, rev1, data2;
  char q0[3] = "q0", q1[3] = "q1", s0[3] = "s0", s1[3] = "s1";
  char* names1[2] = {q0, q1};
  char* names2[2] = {s0, s1};
  int32_t sizes1[2] = {100, 28};
  int64_t starts1[2] = {0, 100};
  int32_t sizes2[2] = {40, 24};
  int64_t starts2[2] = {0, 40};
  std::deque<MA> mas;
  std::deque<tuple> tuples;

  void SetUp() override {
    // Forward chunk 0 holds 3 lower-case letters and 3 N/n in [4, 14); its
    // reverse-strand buffer holds 1 lower-case letter and 1 N in [0, 10).
    std::string c0 = "ACGT" "acGTNnNACG" + std::string(86, 'T');
    std::string r0 = "ACGTaCGTNC" + std::string(90, 'G');
    data1 = codes(c0 + std::string(28, 'C'));
    rev1 = codes(r0 + std::string(28, 'G'));
    data2 = codes(std::string(64, 'A'));
    gv_seq[0] = SeqData{data1.data(), 128, 2, names1, sizes1, starts1, nullptr, nullptr};
    gv_seq[1] = SeqData{data2.data(), 64, 2, names2, sizes2, starts2, nullptr, nullptr};
    gv_data_rev = rev1.data();
    gp_lambda = std::log(2.0);
    gp_k = 1.0;
    gp_nbs = 0;
    gp_nbO = 1000000;
  }
  void TearDown() override {
    gp_output = nullptr;
    gv_seq[0] = SeqData{};
    gv_seq[1] = SeqData{};
    gv_data_rev = nullptr;
    gp_display = 1;
    gp_nbO = 1000000;
    gp_lambda = gp_k = -1.0;
  }

  // An ungapped alignment: one anchor tuple covering the whole box.
  MA* ungapped(int32_t qc, int32_t sc, uint8_t rev, int32_t s1, int32_t s2, int32_t len,
               int32_t score) {
    tuples.push_back(tuple{nullptr, s2 + len, s2 - s1, len});
    mas.push_back(MA{});
    MA* m = &mas.back();
    m->tuples = &tuples.back();
    m->start1 = s1;
    m->end1 = s1 + len;
    m->start2 = s2;
    m->end2 = s2 + len;
    m->score = score;
    m->query_chunk = qc;
    m->chunk = sc;
    m->reverse = rev;
    m->entropy = 4.25f;
    return m;
  }
  static MA* chain(std::vector<MA*> v) {
    for (size_t i = 0; i + 1 < v.size(); ++i) v[i]->next = v[i + 1];
    v.back()->next = nullptr;
    return v.front();
  }
  // A: forward, q0 [4,14) against s1 [2,13), two mismatches and a gap.
  // B: reverse, start1 0, end1 10 on the 100-letter q0.
  // C: forward on q1.  D: q0 again after q1.
  MA* four() {
    MA* a = ungapped(0, 1, 0, 4, 2, 10, 13);
    a->end2 = 13;
    a->transitions = 1;
    a->transversions = 1;
    a->gaps = 1;
    a->gap_bases2 = 1;
    a->gap_opens2 = 1;
    a->mutations1[0] = 1;
    a->mutations1[2] = 1;
    a->entropy = 3.5f;
    MA* b = ungapped(0, 0, 1, 0, 5, 10, 14);
    MA* c = ungapped(1, 0, 0, 0, 0, 28, 24);
    MA* d = ungapped(0, 0, 0, 30, 20, 12, 3);
    return chain({a, b, c, d});
  }
  std::string run(int form, MA* head) {
    FILE* out = std::tmpfile();
    if (!out) return "tmpfile failed";
    gp_output = out;
    gp_display = form;
    display_results(head);
    std::fflush(out);
    std::rewind(out);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
    std::fclose(out);
    gp_output = nullptr;
    return s;
  }
};

const char* kHeader2 =
    "# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, "
    "q. start, q. end, s. start, s. end, e-value, bit score\n";
const char* kHeader3 =
    "# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value\n";
const char* kHeader4 =
    "# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit score\te-value\t%identity\n";

TEST_F(OutputTest, PositionsForm) {
  EXPECT_EQ(run(0, four()),
            "*(5-14)(3-13) Ev: 1 s: 10/11 f\n"
            "*(100-91)(6-15) Ev: 0.5 s: 10/10 r\n"
            "*(1-28)(1-28) Ev: 0.000488281 s: 28/28 f\n"
            "*(31-42)(21-32) Ev: 1024 s: 12/12 f\n");
}

TEST_F(OutputTest, TabularForm) {
  EXPECT_EQ(run(2, four()), std::string(kHeader2) +
                                "q0\ts1\t72.73\t11\t2\t1\t5\t14\t3\t13\t1\t13\n"
                                "q0\ts0\t100.00\t10\t0\t0\t91\t100\t15\t6\t0.5\t14\n"
                                "q1\ts0\t100.00\t28\t0\t0\t1\t28\t1\t28\t0.00049\t24\n"
                                "q0\ts0\t100.00\t12\t0\t0\t31\t42\t21\t32\t1e+03\t3\n");
}

TEST_F(OutputTest, LightTabularForm) {
  EXPECT_EQ(run(3, four()), std::string(kHeader3) +
                                "5\t14\t3\t13\t10\t11\tf\t13\t  1\n"
                                "91\t100\t6\t15\t10\t10\tr\t14\t0.5\n"
                                "1\t28\t1\t28\t28\t28\tf\t24\t0.000488281\n"
                                "31\t42\t21\t32\t12\t12\tf\t 3\t1024\n");
}

TEST_F(OutputTest, BedFormTrackLinePerChangeOfQueryChunk) {
  EXPECT_EQ(run(4, four()), std::string(kHeader4) +
                                "track name=\"q0\" description=\"empty\"\n"
                                "q0\t4\t14\t+\t2\t13\t13\t1\t72.73\n"
                                "q0\t90\t100\t-\t5\t15\t14\t0.5\t100.00\n"
                                "track name=\"q1\" description=\"empty\"\n"
                                "q1\t0\t28\t+\t0\t28\t24\t0.00049\t100.00\n"
                                "track name=\"q0\" description=\"empty\"\n"
                                "q0\t30\t42\t+\t20\t32\t3\t1e+03\t100.00\n");
}

TEST_F(OutputTest, PslForm) {
  // The four letter counts come from the aligned columns, all against A:
  // forward "acGTNnNACG" (a: repMatch, A: match, N n N: nCount, 5
  // mismatches), reverse "ACGTaCGTNC" (A, a, N and 7 mismatches).
  MA* e = ungapped(0, 1, 0, 4, 3, 10, 20);
  MA* b = ungapped(0, 0, 1, 0, 5, 10, 14);
  b->transversions = 2;  // the gap and insert columns still come from the fields
  b->gap_opens1 = 1;
  EXPECT_EQ(run(5, chain({e, b})),
            "track name=\"q0\" description=\"empty\"\n"
            "1\t5\t1\t3\t0\t0\t0\t0\t+\tq0\t100\t4\t14\ts1\t24\t3\t13\t1\t10,\t4,\t3,\n"
            "1\t7\t1\t1\t1\t0\t0\t0\t-\tq0\t100\t90\t100\ts0\t40\t5\t15\t1\t10,\t0,\t5,\n");
}

// PAF: intervals on the forward strands, 0-based and half-open; residue
// matches and NM from the columns (A's box ends one subject letter after
// its anchor, a letter no column holds: it is a deletion at the end).
TEST_F(OutputTest, PafForm) {
  EXPECT_EQ(run(6, four()),
            "q0\t100\t4\t14\t+\ts1\t24\t2\t13\t2\t11\t255\tNM:i:9\tAS:i:13\tZE:f:1\tcg:Z:10M1D\n"
            "q0\t100\t90\t100\t-\ts0\t40\t5\t15\t2\t10\t255\tNM:i:8\tAS:i:14\tZE:f:0.5\t"
            "cg:Z:10M\n"
            "q1\t28\t0\t28\t+\ts0\t40\t0\t28\t0\t28\t255\tNM:i:28\tAS:i:24\tZE:f:0.00049\t"
            "cg:Z:28M\n"
            "q0\t100\t30\t42\t+\ts0\t40\t20\t32\t0\t12\t255\tNM:i:12\tAS:i:3\tZE:f:1e+03\t"
            "cg:Z:12M\n");
}

// MAF: the subject row, then the query row on the alignment's strand (its
// start counted on the reverse complement for '-'), the letters as they are.
TEST_F(OutputTest, MafForm) {
  MA* a = four();
  MA* b = a->next;
  b->next = nullptr;
  EXPECT_EQ(run(7, a),
            "##maf version=1 scoring=kelp\n"
            "a score=13 E=1\n"
            "s s1 2 11 +  24 AAAAAAAAAAA\n"
            "s q0 4 10 + 100 acGTNnNACG-\n"
            "\n"
            "a score=14 E=0.5\n"
            "s s0 5 10 +  40 AAAAAAAAAA\n"
            "s q0 0 10 - 100 ACGTaCGTNC\n"
            "\n");
}

// Forms 6 and 7 name a chunk by its identifier, the others by the whole
// header (blanks turned into '_' by the reader).
TEST_F(OutputTest, IdentifiersInPafAndMaf) {
  char q0long[] = "q0_first_chunk", s0long[] = "s0_x";
  names1[0] = q0long;
  names2[0] = s0long;
  int32_t ids1[2] = {2, 2}, ids2[2] = {2, 0};
  gv_seq[0].idlength = ids1;
  gv_seq[1].idlength = ids2;
  MA* b = ungapped(0, 0, 1, 0, 5, 10, 14);
  EXPECT_EQ(run(2, b).substr(std::strlen(kHeader2), 20), "q0_first_chunk\ts0_x\t");
  EXPECT_EQ(run(6, b).substr(0, 19), "q0\t100\t90\t100\t-\ts0\t");
  EXPECT_NE(run(7, b).find("s s0 5 10 +  40 "), std::string::npos);
  EXPECT_NE(run(7, b).find("s q0 0 10 - 100 "), std::string::npos);
}

// The dot plot: query chunks (128 letters) along x over 1000 pixels,
// subject chunks (64) along y over 500, one segment per alignment from its
// start corner (the high query end on the reverse strand) to its end corner,
// markup characters of the names escaped.
TEST_F(OutputTest, DotPlotForm) {
  char tricky[] = "q<&>\"0\xff";
  names1[0] = tricky;
  std::strcpy(gp_filename[0], "one.fa");
  std::strcpy(gp_filename[1], "two & three.fa");
  gp_nbfiles = 2;
  const std::string svg = run(8, four());
  gp_nbfiles = 0;
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find("width=\"1092\" height=\"588\""), std::string::npos);
  EXPECT_NE(svg.find("<title>one.fa against two &amp; three.fa</title>"), std::string::npos);
  EXPECT_NE(svg.find(">q&lt;&amp;&gt;&quot;0?</text>"), std::string::npos);
  // 7.8125 pixels per base on both axes, inside the frame at (72, 40).
  EXPECT_NE(svg.find("M103.3 368.1L181.4 454.1\n"), std::string::npos);  // A
  EXPECT_NE(svg.find("M853.3 79.1L775.1 157.2\n"), std::string::npos);   // B, reverse
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST_F(OutputTest, DotPlotMergesWhatFallsInOnePixel) {
  // 150000 bases on each axis over 1000 pixels: alignments of a few bases
  // are dots, two of them in one pixel are drawn once, and so is a segment
  // drawn twice.
  sizes1[0] = sizes2[0] = 100000;
  sizes1[1] = sizes2[1] = 50000;
  MA* a = ungapped(0, 0, 0, 10, 0, 3, 30);
  MA* b = ungapped(0, 0, 0, 40, 0, 2, 30);
  MA* c = ungapped(0, 0, 0, 5000, 0, 3, 30);
  MA* d = ungapped(1, 1, 0, 0, 0, 20000, 30);
  MA* e = ungapped(1, 1, 0, 0, 0, 20000, 31);
  const std::string svg = run(8, chain({a, b, c, d, e}));
  auto count = [&svg](const std::string& what) {
    size_t n = 0;
    for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("h1\n"), 2u);
  EXPECT_EQ(count("M72 40.5h1\n"), 1u);
  EXPECT_EQ(count("M105 40.5h1\n"), 1u);
  EXPECT_EQ(count("M738.7 706.7L872 840\n"), 1u);
}

TEST_F(OutputTest, FullFormHeaderLines) {
  const std::string text = run(1, four());
  const std::string first =
      "*(5-14)(3-13) Ev: 1 s: 10/11 f\n"
      "* \"q0\" (100 bp) / \"s1\" (24 bp)\n"
      "* score = 13 : bitscore = 13.00\n"
      "* mutations per triplet 1, 0, 1 (2.22e-01) | ts : 1 tv : 1 | entropy : 3.5\n\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_NE(text.find("*(100-91)(6-15) Ev: 0.5 s: 10/10 r\n"
                      "* \"q0\" (100 bp) / \"s0\" (40 bp)\n"
                      "* score = 14 : bitscore = 14.00\n"
                      "* mutations per triplet 0, 0, 0 (1.00e+00) | ts : 0 tv : 0 | entropy : 4.25\n\n"),
            std::string::npos);
}

TEST_F(OutputTest, EmptyListAndLimit) {
  const std::string headers[8] = {"", "", kHeader2, kHeader3, kHeader4, "", "",
                                  "##maf version=1 scoring=kelp\n"};
  for (int form = 0; form < 8; ++form) EXPECT_EQ(run(form, nullptr), headers[form]) << form;
  gp_nbO = 1;
  EXPECT_EQ(run(0, four()), "*(5-14)(3-13) Ev: 1 s: 10/11 f\n");
  EXPECT_EQ(run(4, four()), std::string(kHeader4) + "track name=\"q0\" description=\"empty\"\n" +
                                "q0\t4\t14\t+\t2\t13\t13\t1\t72.73\n");
}

TEST(CountTest, LowercaseAndN) {
  const std::vector<uint8_t> s = codes("AcgNnTaN");
  struct Case {
    int32_t pos, count, lower, n;
  };
  const Case cases[] = {{0, 8, 4, 3}, {1, 2, 2, 0}, {3, 2, 1, 2}, {5, 0, 0, 0}, {2, -3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(count_lowercase(s.data(), c.pos, c.count), c.lower) << c.pos << "," << c.count;
    EXPECT_EQ(count_N(s.data(), c.pos, c.count), c.n) << c.pos << "," << c.count;
  }
}

}  // namespace
