#include "align/columns.h"

#include <cstdint>

#include "align/engine.h"
#include "align/extend.h"
#include "core/params.h"

namespace {

struct RunSink {
  const char* const* region_name;
  const char* const* path_name;
  AlignmentColumns* out;
  bool started;

  void add(char op, int32_t p, int32_t r) {
    std::vector<ColumnRun>& runs = out->runs;
    if (!started) {
      out->first1 = p;
      out->first2 = r;
      started = true;
    }
    // A run stores only the position of its first column, and scoring reads letter k at p + k and
    // r + k, so columns of one run have to arrive consecutively.
    if (!runs.empty() && runs.back().op == op)
      ++runs.back().length;
    else
      runs.push_back(ColumnRun{op, 1, p, r});
  }
  void aligned(int32_t p, int32_t r) {
    add('M', p, r);
    out->end1 = p + 1;
    out->end2 = r + 1;
  }
  void gap1(int32_t p, int32_t r, bool) {
    add('I', p, r);
    out->end1 = p + 1;
    out->end2 = r;
  }
  void gap2(int32_t p, int32_t r, bool) {
    add('D', p, r);
    out->end1 = p;
    out->end2 = r + 1;
  }
};

void pad_to_box(const MA* ma, AlignmentColumns* c) {
  if (c->first1 <= ma->start1 && c->first2 <= ma->start2 && c->end1 >= ma->end1 &&
      c->end2 >= ma->end2)
    return;
  std::vector<ColumnRun> runs;
  auto push = [&runs](char op, int32_t length, int32_t p, int32_t r) {
    if (length <= 0) return;
    if (!runs.empty() && runs.back().op == op)
      runs.back().length += length;
    else
      runs.push_back(ColumnRun{op, length, p, r});
  };
  push('I', c->first1 - ma->start1, ma->start1, ma->start2);
  push('D', c->first2 - ma->start2, c->first1, ma->start2);
  for (const ColumnRun& run : c->runs) push(run.op, run.length, run.p, run.r);
  push('I', ma->end1 - c->end1, c->end1, c->end2);
  push('D', ma->end2 - c->end2, ma->end1, c->end2);
  c->runs.swap(runs);
  c->first1 = ma->start1;
  c->first2 = ma->start2;
  c->end1 = ma->end1;
  c->end2 = ma->end2;
}

}  // namespace

void alignment_columns_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                          const ColumnNames& names, AlignmentColumns* out) {
  out->runs.clear();
  out->first1 = out->end1 = ma->start1;
  out->first2 = out->end2 = ma->start2;
  RunSink c{names.region, names.path, out, false};
  rebuild_alignment(seq1, seq2, ma, c);
}

void alignment_box_columns(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                           AlignmentColumns* out) {
  static const ColumnNames names = {
      {"alignment_SG_columns_Border_noflush()", "right_alignment_SG_columns_Border()",
       "left_alignment_SG_columns_Border()"},
      {"alignment_SG_columns_Border()", "right_alignment_SG_columns_Border()"}};
  alignment_columns_MA(seq1, seq2, ma, names, out);
  pad_to_box(ma, out);
}

int32_t columns_score(const uint8_t* seq1, const uint8_t* seq2, const AlignmentColumns& cols) {
  int64_t score = 0;
  bool in_gap = false;
  for (const ColumnRun& run : cols.runs) {
    if (run.op == 'M') {
      for (int32_t k = 0; k < run.length; ++k) score += gp_substitution[seq1[run.p + k]][seq2[run.r + k]];
      in_gap = false;
      continue;
    }
    if (run.length <= 0) continue;
    score += in_gap ? int64_t(gp_gap_extend) * run.length
                    : gp_gap_open + int64_t(gp_gap_extend) * (run.length - 1);
    in_gap = true;
  }
  if (score > INT32_MAX) return INT32_MAX;
  if (score < NEG_SCORE) return NEG_SCORE;  // adding a cost to it stays defined
  return int32_t(score);
}

int32_t alignment_score_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma) {
  // Per thread: both strand workers rescore at once.
  thread_local AlignmentColumns cols;
  alignment_box_columns(seq1, seq2, ma, &cols);
  return columns_score(seq1, seq2, cols);
}
