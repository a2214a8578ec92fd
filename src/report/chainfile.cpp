#include "report/chainfile.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "align/columns.h"
#include "core/params.h"
#include "core/rundata.h"
#include "report/chains.h"
#include "report/derived.h"
#include "report/net.h"
#include "seq/fasta.h"

namespace {

ChainLink link_of(const MA* ma) {
  return ChainLink{ma->start1, ma->end1, ma->start2, ma->end2, ma->score};
}

struct Chain {
  int64_t score;  // hundredths
  int32_t query_chunk, chunk, reverse;
  int32_t t0, q0;       // start of its first alignment
  size_t first, count;  // its alignments: members[first, first + count), in chain order
};

struct Writer {
  FILE* out;
  int64_t match;
  std::vector<const MA*> mas;   // the alignments written, in list order
  std::vector<int32_t> members; // indexes into mas, chain after chain
  int64_t id = 0;
  AlignmentColumns cols;
  std::vector<ChainBlock> blocks;    // of the chain at hand
  std::vector<int64_t> letters;      // aligned letters of each of its alignments
};

// The gap-free runs of the chain's alignments, in chain order, so ascending
// on both sequences.
void gather_blocks(Writer& w, const Chain& c) {
  w.blocks.clear();
  w.letters.assign(c.count, 0);
  for (size_t k = 0; k < c.count; ++k) {
    const MA* ma = w.mas[w.members[c.first + k]];
    const Derived d = derive(ma);
    alignment_box_columns(d.qseq, d.sseq, ma, &w.cols);
    for (const ColumnRun& run : w.cols.runs) {
      if (run.op != 'M') continue;
      w.blocks.push_back(ChainBlock{run.r, run.p, run.length, (int32_t)k});
      w.letters[k] += run.length;
    }
  }
}

int64_t gap_cost(int64_t length) {
  return length > 0 ? (int64_t)gp_gap_open + (length - 1) * (int64_t)gp_gap_extend : 0;
}

// The score of the columns of blocks[0, n) of one alignment and of the gaps
// between them, as the alignment's own score counts them.
int64_t column_score(const MA* ma, const ChainBlock* b, size_t n) {
  const Derived d = derive(ma);
  int64_t s = 0;
  for (size_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < b[k].size; ++i) s += gp_substitution[d.qseq[b[k].q + i]][d.sseq[b[k].t + i]];
    if (k + 1 < n)
      s += gap_cost(b[k + 1].q - (b[k].q + b[k].size)) + gap_cost(b[k + 1].t - (b[k].t + b[k].size));
  }
  return s;
}

// A piece of a chain scores as the chain does, its alignments cut by the
// net counting the columns they keep.
int64_t piece_score(const Writer& w, const Chain& c, const ChainBlock* b, size_t n) {
  int64_t total = 0;
  const MA* previous = nullptr;
  for (size_t k = 0; k < n;) {
    const int32_t link = b[k].link;
    size_t j = k;
    int64_t kept = 0;
    while (j < n && b[j].link == link) kept += b[j++].size;
    const MA* ma = w.mas[w.members[c.first + link]];
    total += kChainScoreUnit * (kept == w.letters[link] ? ma->score : column_score(ma, b + k, j - k));
    if (previous) total -= chain_gap_cost(link_of(previous), link_of(ma), w.match);
    previous = ma;
    k = j;
  }
  return total;
}

// Scores are written in whole units, rounded down.
void write_record(Writer& w, const Chain& c, const ChainBlock* b, size_t n, int64_t score) {
  const Derived d = derive(w.mas[w.members[c.first]]);
  const ChainBlock& last = b[n - 1];
  std::fprintf(w.out, "chain %lld %.*s %ld + %ld %ld %.*s %ld %c %ld %ld %lld\n",
               (long long)(score / kChainScoreUnit), d.sid_length, d.sname, (long)d.S, (long)b[0].t,
               (long)(last.t + last.size), d.qid_length, d.qname, (long)d.Q, d.strand_sign,
               (long)b[0].q, (long)(last.q + last.size), (long long)++w.id);
  for (size_t k = 0; k + 1 < n; ++k)
    std::fprintf(w.out, "%ld\t%ld\t%ld\n", (long)b[k].size, (long)(b[k + 1].t - (b[k].t + b[k].size)),
                 (long)(b[k + 1].q - (b[k].q + b[k].size)));
  std::fprintf(w.out, "%ld\n\n", (long)last.size);
}

}  // namespace

void write_chains(FILE* out, const MA* head, int32_t limit, bool net) {
  Writer w;
  w.out = out;
  w.match = chain_match_score();
  for (const MA* ma = head; ma && (int64_t)w.mas.size() < limit; ma = ma->next) w.mas.push_back(ma);
  const int32_t n = (int32_t)w.mas.size();
  // Groups of one query chunk, subject chunk and strand, each by query
  // start, then subject start; the rest of the key and the list position
  // make the order total, so the chains do not depend on the sort code.
  std::vector<int32_t> order(n);
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  auto key = [&w](int32_t i) {
    const MA* m = w.mas[i];
    return std::make_tuple(m->query_chunk, m->chunk, m->reverse, m->start1, m->start2, m->end1,
                           m->end2, -(int64_t)m->score, i);
  };
  std::sort(order.begin(), order.end(), [&key](int32_t x, int32_t y) { return key(x) < key(y); });
  std::vector<Chain> chains;
  std::vector<ChainLink> links;
  for (int32_t g = 0; g < n;) {
    const MA* a = w.mas[order[g]];
    int32_t e = g;
    links.clear();
    for (; e < n; ++e) {
      const MA* m = w.mas[order[e]];
      if (m->query_chunk != a->query_chunk || m->chunk != a->chunk || m->reverse != a->reverse) break;
      links.push_back(link_of(m));
    }
    for (const ChainOfLinks& c : chain_links(links, w.match)) {
      const MA* f = w.mas[order[g + c.links.front()]];
      chains.push_back(Chain{c.score, a->query_chunk, a->chunk, a->reverse, f->start2, f->start1,
                             w.members.size(), c.links.size()});
      for (int32_t l : c.links) w.members.push_back(order[g + l]);
    }
    g = e;
  }
  std::sort(chains.begin(), chains.end(), [](const Chain& x, const Chain& y) {
    if (x.score != y.score) return x.score > y.score;
    return std::tie(x.query_chunk, x.chunk, x.reverse, x.t0, x.q0, x.first) <
           std::tie(y.query_chunk, y.chunk, y.reverse, y.t0, y.q0, y.first);
  });
  std::vector<NetSpaces> spaces(net ? gv_seq[1].nbchunks : 0);
  std::vector<bool> opened(spaces.size(), false);
  NetPieces pieces;
  for (const Chain& c : chains) {
    gather_blocks(w, c);
    if (w.blocks.empty()) continue;  // no aligned pair of letters: no block to write
    if (!net) {
      write_record(w, c, w.blocks.data(), w.blocks.size(), c.score);
      continue;
    }
    NetSpaces& free = spaces[c.chunk];
    if (!opened[c.chunk]) {
      free.emplace(0, gv_seq[1].chunksize[c.chunk]);
      opened[c.chunk] = true;
    }
    net_pieces(free, w.blocks, &pieces);
    for (const NetPiece& p : pieces.pieces) {
      const ChainBlock* b = pieces.blocks.data() + p.begin;
      const int64_t score = piece_score(w, c, b, p.end - p.begin);
      if (score <= 0) continue;
      write_record(w, c, b, p.end - p.begin, score);
      net_take(&free, pieces, p);
    }
  }
}
