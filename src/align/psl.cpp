/*
 * Turns an alignment into the block fields of a PSL line. alignment_PSL_columns rebuilds the
 * column runs, sorts the aligned letter pairs into four counts and records each aligned run as a
 * block. write_PSL_blocks prints one block field, and alignment_PSL_MA does both steps for a
 * single field.
 */
#include "align/psl.h"

#include <cstdio>

#include "align/columns.h"
#include "align/engine.h"
#include "core/params.h"

namespace {

const ColumnNames kPslNames = {
    {"alignment_SG_PSL_Border_noflush()", "right_alignment_SG_PSL_Border()",
     "left_alignment_SG_PSL_Border()"},
    {"alignment_SG_PSL_Border()", "right_alignment_SG_PSL_Border_noflush()"}};

// Codes above 15 are the lower-case letters, so these two, 16 apart, are N in either case.
inline bool is_n(uint8_t c) { return c == 6 || c == 22; }

}  // namespace

void alignment_PSL_columns(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                           PslColumns* out) {
  static thread_local AlignmentColumns cols;
  alignment_columns_MA(seq1, seq2, ma, kPslNames, &cols);
  out->matches = out->mismatches = out->repmatches = out->ncount = 0;
  out->sizes.clear();
  out->qstarts.clear();
  out->tstarts.clear();
  // Blocks are the runs of aligned columns. The first block starts at the
  // box start, even when a one-sided border leaves letters before the first
  // anchor out of the columns.
  bool first = true;
  for (const ColumnRun& run : cols.runs) {
    if (run.op == 'M') {
      out->sizes.push_back(run.length);
      out->qstarts.push_back(first ? ma->start1 : run.p);
      out->tstarts.push_back(first ? ma->start2 : run.r);
      for (int32_t k = 0; k < run.length; ++k) {
        const uint8_t x = seq1[run.p + k], y = seq2[run.r + k];
        if (is_n(x) || is_n(y))
          ++out->ncount;
        else if (letter_fold(x) == letter_fold(y))
          ++(x > 15 ? out->repmatches : out->matches);
        else
          ++out->mismatches;
      }
    }
    // A gap run clears the flag too, so a block takes the box start only when it is the very first
    // run.
    first = false;
  }
}

// The lists end in a comma, so sizes 12 and 7 give "12,7,", while the count has none.
void write_PSL_blocks(FILE* out, const PslColumns& c, int selector) {
  const std::vector<int32_t>* items =
      selector == 3 ? &c.sizes : selector == 1 ? &c.qstarts : selector == 2 ? &c.tstarts : nullptr;
  if (selector == 4) std::fprintf(out, "%ld", long(c.sizes.size()));
  if (items)
    for (int32_t v : *items) std::fprintf(out, "%ld,", long(v));
}

int alignment_PSL_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma, int selector) {
  if (selector < 1 || selector > 4) return 0;
  PslColumns c;
  alignment_PSL_columns(seq1, seq2, ma, &c);
  write_PSL_blocks(results_stream(), c, selector);
  return 0;
}
