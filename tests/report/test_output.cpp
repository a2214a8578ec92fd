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
  int32_t sizes1[2] = {100, 28}, starts1[2] = {0, 100};
  int32_t sizes2[2] = {40, 24}, starts2[2] = {0, 40};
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
  MA* e = ungapped(0, 1, 0, 4, 3, 10, 20);
  MA* b = ungapped(0, 0, 1, 0, 5, 10, 14);
  b->transversions = 2;  // counted, not rebuilt: the line takes the fields
  EXPECT_EQ(run(5, chain({e, b})),
            "track name=\"q0\" description=\"empty\"\n"
            "10\t0\t3\t3\t0\t0\t0\t0\t+\tq0\t100\t4\t14\ts1\t24\t3\t13\t1\t10,\t4,\t3,\n"
            "8\t2\t1\t1\t0\t0\t0\t0\t-\tq0\t100\t90\t100\ts0\t40\t5\t15\t1\t10,\t0,\t5,\n");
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
  const std::string headers[6] = {"", "", kHeader2, kHeader3, kHeader4, ""};
  for (int form = 0; form < 6; ++form) EXPECT_EQ(run(form, nullptr), headers[form]) << form;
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
