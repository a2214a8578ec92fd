#include "report/maf.h"

#include <string>

#include "align/columns.h"
#include "seq/fasta.h"

namespace {

int digits(long v) {
  int w = 1;
  for (; v >= 10; v /= 10) ++w;
  return w;
}

}  // namespace

void write_maf_header(FILE* out) { std::fputs("##maf version=1 scoring=kelp\n", out); }

// The subject row comes first, on its forward strand, as the reference of
// the pair; the query row follows on the alignment's strand, its start
// counted on that strand (the reverse complement for '-'). The letters are
// the sequences' own, case kept.
void write_maf(FILE* out, const MA* ma, const Derived& d) {
  static std::string qtext, stext;  // only the main thread writes results
  static AlignmentColumns cols;
  alignment_box_columns(d.qseq, d.sseq, ma, &cols);
  qtext.clear();
  stext.clear();
  for (const ColumnRun& run : cols.runs)
    for (int32_t k = 0; k < run.length; ++k) {
      qtext.push_back(run.op == 'D' ? '-' : nucleotide_letters[d.qseq[run.p + k]]);
      stext.push_back(run.op == 'I' ? '-' : nucleotide_letters[d.sseq[run.r + k]]);
    }
  std::fprintf(out, "a score=%ld E=%.2g\n", (long)ma->score, d.E);
  const int name_w = d.qid_length > d.sid_length ? d.qid_length : d.sid_length;
  const int start_w = digits(ma->start1) > digits(ma->start2) ? digits(ma->start1) : digits(ma->start2);
  const int size_w = digits(d.qlen) > digits(d.slen) ? digits(d.qlen) : digits(d.slen);
  const int src_w = digits(d.Q) > digits(d.S) ? digits(d.Q) : digits(d.S);
  std::fprintf(out, "s %-*.*s %*ld %*ld + %*ld %s\n", name_w, d.sid_length, d.sname, start_w,
               (long)ma->start2, size_w, (long)d.slen, src_w, (long)d.S, stext.c_str());
  std::fprintf(out, "s %-*.*s %*ld %*ld %c %*ld %s\n\n", name_w, d.qid_length, d.qname, start_w,
               (long)ma->start1, size_w, (long)d.qlen, d.strand_sign, src_w, (long)d.Q,
               qtext.c_str());
}
