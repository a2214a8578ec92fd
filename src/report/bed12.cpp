#include "report/bed12.h"

#include <cmath>

void bed12_blocks(const AlignmentColumns& cols, const MA* ma, int32_t Q, Bed12Blocks* out) {
  out->sizes.clear();
  out->starts.clear();
  // Query intervals of the aligned pairs, on the alignment's strand; runs
  // with only subject-letter columns between them touch and are joined.
  std::vector<int32_t>& a = out->starts;  // interval starts, then ends, in pairs
  for (const ColumnRun& run : cols.runs) {
    if (run.op != 'M') continue;
    if (!a.empty() && a.back() == run.p)
      a.back() = run.p + run.length;
    else {
      a.push_back(run.p);
      a.push_back(run.p + run.length);
    }
  }
  // BED wants the blocks to span the whole range: query letters facing a gap
  // at either end (or an alignment without an aligned pair) belong to the
  // first or last block rather than to a hole no block closes.
  if (a.empty()) {
    a.push_back(ma->start1);
    a.push_back(ma->end1);
  }
  a.front() = ma->start1;
  a.back() = ma->end1;
  const size_t n = a.size() / 2;
  std::vector<int32_t> starts(n);
  out->sizes.resize(n);
  // On the reverse strand the positions count on the reverse complement:
  // [p, e) there is [Q - e, Q - p) on the forward strand, in reverse order.
  const int32_t base = ma->reverse ? Q - ma->end1 : ma->start1;
  for (size_t k = 0; k < n; ++k) {
    const int32_t p = a[2 * k], e = a[2 * k + 1];
    const size_t slot = ma->reverse ? n - 1 - k : k;
    out->sizes[slot] = e - p;
    starts[slot] = (ma->reverse ? Q - e : p) - base;
  }
  out->starts.swap(starts);
}

// Scores are the bit score rounded to the nearest integer (halves up) and
// held to BED's 0 to 1000.
void write_bed12(FILE* out, const MA* ma, const Derived& d) {
  static AlignmentColumns cols;  // only the main thread writes results
  static Bed12Blocks blocks;
  alignment_box_columns(d.qseq, d.sseq, ma, &cols);
  bed12_blocks(cols, ma, d.Q, &blocks);
  const long start = ma->reverse ? d.Q - ma->end1 : ma->start1;
  const long end = ma->reverse ? d.Q - ma->start1 : ma->end1;
  const long score = d.bits >= 1000.0 ? 1000 : d.bits > 0.0 ? (long)std::floor(d.bits + 0.5) : 0;
  std::fprintf(out, "%.*s\t%ld\t%ld\t%.*s:%ld-%ld\t%ld\t%c\t%ld\t%ld\t0\t%ld\t", d.qid_length,
               d.qname, start, end, d.sid_length, d.sname, (long)ma->start2, (long)ma->end2, score,
               d.strand_sign, start, end, (long)blocks.sizes.size());
  for (int32_t v : blocks.sizes) std::fprintf(out, "%ld,", (long)v);
  std::fputc('\t', out);
  for (int32_t v : blocks.starts) std::fprintf(out, "%ld,", (long)v);
  std::fputc('\n', out);
}
