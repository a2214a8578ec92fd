#include "align/psl.h"

#include <cstdio>

#include "align/engine.h"
#include "core/params.h"

namespace {

// Blocks are maximal runs of aligned columns; each one's item is written
// for the selected PSL column as soon as a gap column (or the end) closes it.
struct PslSink {
  static constexpr const char* region_name[3] = {"alignment_SG_PSL_Border_noflush()",
                                                 "right_alignment_SG_PSL_Border()",
                                                 "left_alignment_SG_PSL_Border()"};
  static constexpr const char* path_name[2] = {"alignment_SG_PSL_Border()",
                                               "right_alignment_SG_PSL_Border_noflush()"};
  enum Last { none, aligned_column, gap_column };

  FILE* out;
  int selector;
  int32_t qstart, tstart, size, count;
  Last last;

  void end_block() {
    const int32_t item = selector == 3 ? size : selector == 1 ? qstart : tstart;
    if (selector != 4) std::fprintf(out, "%ld,", long(item));
    ++count;
    size = 0;
  }
  void aligned(int32_t p, int32_t r) {
    if (last == gap_column) {
      qstart = p;
      tstart = r;
    }
    ++size;
    last = aligned_column;
  }
  void gap() {
    if (last == aligned_column) end_block();
    last = gap_column;
  }
  void gap1(int32_t, int32_t, bool) { gap(); }
  void gap2(int32_t, int32_t, bool) { gap(); }
};

}  // namespace

// Every call rebuilds the columns itself: nothing is cached between the four
// calls of one line, so no state can outlive the alignment it came from.
int alignment_PSL_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma, int selector) {
  if (selector < 1 || selector > 4) return 0;
  // The first block starts at the box start, even when a one-sided border
  // leaves letters before the first anchor out of the columns.
  PslSink c{results_stream(), selector, ma->start1, ma->start2, 0, 0, PslSink::none};
  rebuild_alignment(seq1, seq2, ma, c);
  if (c.last == PslSink::aligned_column) c.end_block();
  if (selector == 4) std::fprintf(c.out, "%ld", long(c.count));
  return 0;
}
