#include "report/onetoone.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "align/columns.h"
#include "core/fail.h"
#include "core/feature.h"
#include "core/params.h"
#include "core/rundata.h"
#include "hits/records.h"
#include "report/best.h"
#include "report/sort.h"
#include "stats/gumbel.h"

namespace {

struct Span {
  int32_t a, b;
};

// The kept intervals of `cover` that meet [a, b) (forward coordinates),
// ascending; in the coordinates of the reverse strand of a chunk of Q
// letters when `flip`.
void spans_in(const LetterCover& cover, int32_t a, int32_t b, bool flip, int32_t Q,
              std::vector<Span>* out) {
  out->clear();
  auto it = cover.upper_bound(a);
  if (it != cover.begin() && std::prev(it)->second > a) --it;
  for (; it != cover.end() && it->first < b; ++it) out->push_back({it->first, it->second});
  if (!flip) return;
  for (Span& s : *out) s = {Q - s.b, Q - s.a};
  std::reverse(out->begin(), out->end());
}

// Whether positions, asked in increasing order, lie in the spans.
struct SpanWalk {
  const std::vector<Span>& spans;
  size_t i = 0;
  bool covered(int32_t x) {
    while (i < spans.size() && spans[i].b <= x) ++i;
    return i < spans.size() && spans[i].a <= x;
  }
};

struct Sequences {
  const uint8_t* query;  // the query chunk on the alignment's strand
  const uint8_t* subject;
};

Sequences sequences_of(const MA* ma) {
  const uint8_t* q = ma->reverse ? gv_data_rev : gv_seq[0].data;
  return {q + gv_seq[0].chunkstart[ma->query_chunk], gv_seq[1].data + gv_seq[1].chunkstart[ma->chunk]};
}

// A new alignment of the free columns `runs` of `from` (aligned pairs at
// both ends): one anchor per run of aligned pairs, so that the engine
// rebuilds these columns; its score is that of the columns rebuilt.
MA* piece_MA(const MA* from, const std::vector<ColumnRun>& runs, const Sequences& seq) {
  MA* ma = static_cast<MA*>(xmalloc(sizeof(MA), "ma", "CreateMA()"));
  *ma = MA{};
  ma->query_chunk = from->query_chunk;
  ma->chunk = from->chunk;
  ma->reverse = from->reverse;
  ma->start1 = runs.front().p;
  ma->start2 = runs.front().r;
  ma->end1 = runs.back().p + runs.back().length;
  ma->end2 = runs.back().r + runs.back().length;
  tuple** link = &ma->tuples;
  for (const ColumnRun& run : runs) {
    if (run.op != 'M') continue;
    *link = CreateTuple(run.r + run.length, run.r - run.p, run.length);
    link = &(*link)->next;
  }
  ma->score = alignment_score_MA(seq.query, seq.subject, ma);
  return ma;
}

void push_column(std::vector<ColumnRun>* runs, char op, int32_t p, int32_t r) {
  if (!runs->empty() && runs->back().op == op)
    ++runs->back().length;
  else
    runs->push_back({op, 1, p, r});
}

// Gap columns at either end of a piece are no part of it.
int64_t trim_to_pairs(std::vector<ColumnRun>* runs) {
  while (!runs->empty() && runs->back().op != 'M') runs->pop_back();
  size_t first = 0;
  while (first < runs->size() && (*runs)[first].op != 'M') ++first;
  runs->erase(runs->begin(), runs->begin() + (long)first);
  int64_t columns = 0;
  for (const ColumnRun& run : *runs) columns += run.length;
  return columns;
}

}  // namespace

void keep_one_to_one_MA(OneToOneCounts* counts) {
  const SeqData& s1 = gv_seq[0];
  const std::vector<BestCandidate> order = best_order(gv_ma_head, s1.chunksize);
  std::vector<LetterCover> query_cover(s1.nbchunks), subject_cover(gv_seq[1].nbchunks);
  // Pieces pass the score threshold of their query chunk and the entropy
  // filter as found alignments do; the filter recounts their statistics.
  Feature stats;
  stats.tripairs = int_directtable(64, 64);
  // The threshold of each query chunk and strand, as the run held it.
  std::vector<int32_t> threshold(2 * (size_t)s1.nbchunks);
  for (int32_t c = 0; c < s1.nbchunks; ++c) {
    const double m = gp_nbs != 0 ? (double)s1.chunksize[c] : (double)s1.size;
    const int32_t thr =
        computeScoreThreshold(gp_k, gp_lambda, m, (double)gv_seq[1].size, gp_expectation);
    for (int s = 0; s < 2; ++s) {
      const size_t k = 2 * (size_t)c + s;
      threshold[k] = k < gv_chunk_thresholds.size() ? std::max(thr, gv_chunk_thresholds[k]) : thr;
    }
  }
  // What replaces each alignment of the list, by list position.
  std::vector<std::vector<MA*>> kept(order.size());
  std::vector<Span> qspans, sspans;
  AlignmentColumns cols;
  std::vector<ColumnRun> piece;
  for (const BestCandidate& c : order) {
    MA* ma = c.ma;
    const int32_t Q = s1.chunksize[c.query_chunk];
    LetterCover& qc = query_cover[c.query_chunk];
    LetterCover& sc = subject_cover[c.chunk];
    spans_in(qc, c.q0, c.q1, ma->reverse != 0, Q, &qspans);
    spans_in(sc, c.s0, c.s1, false, 0, &sspans);
    if (qspans.empty() && sspans.empty()) {
      kept[c.position].push_back(ma);
      cover_add(&qc, c.q0, c.q1);
      cover_add(&sc, c.s0, c.s1);
      continue;
    }
    const Sequences seq = sequences_of(ma);
    alignment_box_columns(seq.query, seq.subject, ma, &cols);
    SpanWalk qw{qspans}, sw{sspans};
    std::vector<MA*>& out = kept[c.position];
    auto close_piece = [&]() {
      const int64_t columns = trim_to_pairs(&piece);
      if (columns > 0) {
        MA* p = columns >= kOneToOneMinColumns ? piece_MA(ma, piece, seq) : nullptr;
        if (p) stats.min_score.store(threshold[2 * (size_t)c.query_chunk + c.reverse],
                                      std::memory_order_relaxed);
        if (p && filter_MA(&stats, p, seq.query, seq.subject) == 0) {
          out.push_back(p);
        } else {
          if (p) FreeMA(p);
          counts->pieces_dropped[c.reverse] += 1;
        }
      }
      piece.clear();
    };
    for (const ColumnRun& run : cols.runs) {
      for (int32_t k = 0; k < run.length; ++k) {
        const int32_t p = run.p + (run.op != 'D' ? k : 0);
        const int32_t r = run.r + (run.op != 'I' ? k : 0);
        const bool free =
            (run.op == 'D' || !qw.covered(p)) && (run.op == 'I' || !sw.covered(r));
        if (free)
          push_column(&piece, run.op, p, r);
        else
          close_piece();
      }
    }
    close_piece();
    // The pieces' letters are kept only now: a piece never meets another
    // piece of its own alignment, whose letters are all distinct.
    for (const MA* p : out) {
      cover_add(&qc, p->reverse ? Q - p->end1 : p->start1, p->reverse ? Q - p->start1 : p->end1);
      cover_add(&sc, p->start2, p->end2);
    }
    (out.empty() ? counts->dropped : counts->trimmed)[c.reverse] += 1;
    FreeMA(ma);
  }
  MA* head = nullptr;
  MA* tail = nullptr;
  for (const std::vector<MA*>& pieces : kept)
    for (MA* p : pieces) {
      p->next = nullptr;
      (tail ? tail->next : head) = p;
      tail = p;
    }
  gv_ma_head = head;
  gv_ma_tail = tail;
  // One block, rows and cells together.
  std::free(stats.tripairs);
  resort_result_list(s1.nbchunks);
}
