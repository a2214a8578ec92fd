#include "report/paf.h"

#include <string>

#include "align/columns.h"
#include "align/engine.h"
#include "core/params.h"
#include "report/difference.h"

// Query (first file) and target (second file) intervals are 0-based,
// half-open and on the forward strands; on the '-' strand the target is
// aligned to the reverse complement of the query, so the CIGAR walks the
// target forwards and the query backwards. I is a query letter against a
// gap, D a target letter against a gap. Residue matches are the columns of
// the same letter (the display's "|"), so matches / block length is the
// identity of the tabular form and NM = block length - matches. The =/X
// CIGAR and the cs tag follow the SAM tools instead, N facing N a mismatch.
void write_paf(FILE* out, const MA* ma, const Derived& d, int mapq) {
  static AlignmentColumns cols;  // only the main thread writes results
  alignment_box_columns(d.qseq, d.sseq, ma, &cols);
  int64_t matches = 0, length = 0;
  for (const ColumnRun& run : cols.runs) {
    length += run.length;
    if (run.op != 'M') continue;
    for (int32_t k = 0; k < run.length; ++k)
      if (letter_fold(d.qseq[run.p + k]) == letter_fold(d.sseq[run.r + k])) ++matches;
  }
  const long qs = ma->reverse ? d.Q - ma->end1 : ma->start1;
  const long qe = ma->reverse ? d.Q - ma->start1 : ma->end1;
  std::fprintf(out, "%.*s\t%ld\t%ld\t%ld\t%c\t", d.qid_length, d.qname, (long)d.Q, qs, qe,
               d.strand_sign);
  std::fprintf(out, "%.*s\t%ld\t%ld\t%ld\t", d.sid_length, d.sname, (long)d.S, (long)ma->start2,
               (long)ma->end2);
  std::fprintf(out, "%lld\t%lld\t%d\tNM:i:%lld\tAS:i:%ld\tZE:f:%.2g\tcg:Z:", (long long)matches,
               (long long)length, mapq, (long long)(length - matches), (long)ma->score, d.E);
  static std::string tail;
  tail.clear();
  if (gp_eqx)
    append_eqx_cigar(&tail, cols, d.qseq, d.sseq);
  else
    append_cigar(&tail, cols);
  if (gp_cs) {
    tail += "\tcs:Z:";
    append_cs(&tail, cols, d.qseq, d.sseq, gp_cs == 2);
  }
  tail.push_back('\n');
  std::fwrite(tail.data(), 1, tail.size(), out);
}
