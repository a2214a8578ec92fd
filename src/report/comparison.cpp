#include "report/comparison.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/params.h"
#include "core/rundata.h"
#include "report/best.h"
#include "report/derived.h"
#include "report/onetoone.h"

namespace {

// Figures of the run, taken before the forms are written (main thread).
ComparisonFigures figures;

struct Placed {
  int32_t qc, q0, q1;  // query chunk, range on its forward strand
  int32_t sc, s0, s1;
  int32_t reverse;
};

Placed placed(const MA* ma) {
  const int32_t Q = gv_seq[0].chunksize[ma->query_chunk];
  const int32_t q0 = ma->reverse ? Q - ma->end1 : ma->start1;
  const int32_t q1 = ma->reverse ? Q - ma->start1 : ma->end1;
  return {ma->query_chunk, q0, q1, ma->chunk, ma->start2, ma->end2, ma->reverse};
}

int64_t covered(const std::vector<LetterCover>& covers) {
  int64_t n = 0;
  for (const LetterCover& c : covers)
    for (const auto& [a, b] : c) n += b - a;
  return n;
}

// Letters of each file in the alignments of the list (the union).
void union_letters(const MA* head, int64_t* first, int64_t* second) {
  std::vector<LetterCover> q(gv_seq[0].nbchunks), s(gv_seq[1].nbchunks);
  for (const MA* ma = head; ma; ma = ma->next) {
    const Placed p = placed(ma);
    cover_add(&q[p.qc], p.q0, p.q1);
    cover_add(&s[p.sc], p.s0, p.s1);
  }
  *first = covered(q);
  *second = covered(s);
}

// Breakpoints between neighbours along one file: `x` the placement on that
// file, `y` on the other. Partners on other chunks of the other file are a
// translocation, on the other strand an inversion, on the same chunk and
// strand out of order (the next one not after the previous one on the
// other file, in the strand's direction) a relocation.
void breakpoints(std::vector<Placed> v, bool along_first, ComparisonSide* side) {
  auto key = [along_first](const Placed& p) {
    return along_first ? std::tie(p.qc, p.q0, p.q1, p.sc, p.s0, p.s1, p.reverse)
                       : std::tie(p.sc, p.s0, p.s1, p.qc, p.q0, p.q1, p.reverse);
  };
  std::sort(v.begin(), v.end(), [&](const Placed& a, const Placed& b) { return key(a) < key(b); });
  for (size_t i = 1; i < v.size(); ++i) {
    const Placed& a = v[i - 1];
    const Placed& b = v[i];
    if ((along_first ? a.qc != b.qc : a.sc != b.sc)) continue;  // a chunk's end is no breakpoint
    if (along_first ? a.sc != b.sc : a.qc != b.qc) {
      ++side->translocations;
    } else if (a.reverse != b.reverse) {
      ++side->inversions;
    } else {
      // Along the first file the second runs backwards on the reverse
      // strand, and along the second file the first does.
      const int32_t a0 = along_first ? a.s0 : a.q0, a1 = along_first ? a.s1 : a.q1;
      const int32_t b0 = along_first ? b.s0 : b.q0, b1 = along_first ? b.s1 : b.q1;
      const bool in_order = a.reverse ? b1 <= a0 : b0 >= a1;
      if (!in_order) ++side->relocations;
    }
  }
}

double share(int64_t part, int64_t whole) { return whole > 0 ? 100.0 * (double)part / (double)whole : 0.0; }

}  // namespace

void count_aligned(const MA* head, ComparisonFigures* f) {
  for (int g = 0; g < 2; ++g) {
    f->side[g].sequences = gv_seq[g].nbchunks;
    f->side[g].letters = gv_seq[g].size;
  }
  // With -S only the chunks searched are compared.
  const int32_t first = gp_nbs != 0 ? gp_nbs : gp_nbs_first;
  const int32_t last = gp_nbs != 0 ? gp_nbs : gp_nbs_last;
  if (first >= 1 && last <= gv_seq[0].nbchunks && first <= last) {
    f->side[0].sequences = last - first + 1;
    f->side[0].letters = 0;
    for (int32_t c = first - 1; c < last; ++c) f->side[0].letters += gv_seq[0].chunksize[c];
  }
  union_letters(head, &f->side[0].aligned, &f->side[1].aligned);
}

void count_one_to_one(const MA* head, ComparisonFigures* f) {
  union_letters(head, &f->side[0].one_to_one, &f->side[1].one_to_one);
  std::vector<Placed> all;
  for (const MA* ma = head; ma; ma = ma->next) {
    all.push_back(placed(ma));
    f->alignments += 1;
    f->columns2 += twice_columns(ma);
    f->matches2 += twice_matches(ma);
    f->transitions += ma->transitions;
    f->transversions += ma->transversions;
    f->side[0].indels += ma->gap_opens1;
    f->side[0].indel_letters += ma->gap_bases1;
    f->side[1].indels += ma->gap_opens2;
    f->side[1].indel_letters += ma->gap_bases2;
  }
  breakpoints(all, true, &f->side[0]);
  breakpoints(all, false, &f->side[1]);
}

void prepare_comparison() {
  figures = ComparisonFigures{};
  count_aligned(gv_ma_head, &figures);
  if (gp_best != kBestOne) {
    OneToOneCounts counts;  // the summary counts only what -B asked for
    keep_one_to_one_MA(&counts);
  }
  count_one_to_one(gv_ma_head, &figures);
}

void write_comparison(FILE* out) { write_comparison_figures(out, figures); }

void write_comparison_figures(FILE* out, const ComparisonFigures& f) {
  const ComparisonSide& a = f.side[0];
  const ComparisonSide& b = f.side[1];
  const double identity = share(f.matches2, f.columns2);
  const int64_t substitutions = f.transitions + f.transversions;
  // Each figure once: its name in the table and in the tab-separated
  // section, and its two values (counts, or percentages when `percent`).
  struct Row {
    const char* text;
    const char* tsv;
    bool percent;
    double x, y;
  };
  const Row rows[] = {
      {"sequences", "sequences", false, (double)a.sequences, (double)b.sequences},
      {"letters", "letters", false, (double)a.letters, (double)b.letters},
      {"aligned letters", "aligned_letters", false, (double)a.aligned, (double)b.aligned},
      {"aligned share", "aligned_share", true, share(a.aligned, a.letters), share(b.aligned, b.letters)},
      {"one-to-one alignments", "one_to_one_alignments", false, (double)f.alignments, (double)f.alignments},
      {"one-to-one letters", "one_to_one_letters", false, (double)a.one_to_one, (double)b.one_to_one},
      {"one-to-one share", "one_to_one_share", true, share(a.one_to_one, a.letters),
       share(b.one_to_one, b.letters)},
      {"average identity", "average_identity", true, identity, identity},
      {"substitutions", "substitutions", false, (double)substitutions, (double)substitutions},
      {"  transitions", "transitions", false, (double)f.transitions, (double)f.transitions},
      {"  transversions", "transversions", false, (double)f.transversions, (double)f.transversions},
      {"indels", "indels", false, (double)a.indels, (double)b.indels},
      {"indel letters", "indel_letters", false, (double)a.indel_letters, (double)b.indel_letters},
      {"breakpoints", "breakpoints", false, (double)(a.relocations + a.inversions + a.translocations),
       (double)(b.relocations + b.inversions + b.translocations)},
      {"  relocations", "relocations", false, (double)a.relocations, (double)b.relocations},
      {"  inversions", "inversions", false, (double)a.inversions, (double)b.inversions},
      {"  translocations", "translocations", false, (double)a.translocations, (double)b.translocations},
  };
  // Counts pass through double exactly: they are far below 2^53.
  std::fprintf(out, "# kelp comparison of \"%s\" (first file) and \"%s\" (second file)\n",
               gp_filename[0], gp_filename[gp_nbfiles == 2 ? 1 : 0]);
  std::fprintf(out, "%-28s%16s%16s\n", "", "first file", "second file");
  for (const Row& r : rows) {
    if (r.percent)
      std::fprintf(out, "%-28s%15.2f%%%15.2f%%\n", r.text, r.x, r.y);
    else
      std::fprintf(out, "%-28s%16lld%16lld\n", r.text, (long long)r.x, (long long)r.y);
  }
  std::fputc('\n', out);
  std::fputs("#figure\tfirst file\tsecond file\n", out);
  for (const Row& r : rows) {
    if (r.percent)
      std::fprintf(out, "%s\t%.2f\t%.2f\n", r.tsv, r.x, r.y);
    else
      std::fprintf(out, "%s\t%lld\t%lld\n", r.tsv, (long long)r.x, (long long)r.y);
  }
}
