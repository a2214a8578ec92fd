/*
 * Writes the results in the form gp_display selects. display_results prints the form's heading,
 * then either hands the whole job to another module or walks the list in order, up to gp_nbO
 * alignments. For each one, derive turns the record and the global sequence tables into the
 * numbers, names and sequence pointers that the row writers share. Those writers differ mainly in
 * which fields they print and in how they turn the half-open query interval, counted on the
 * alignment's strand, into printed coordinates.
 */
#include "report/output.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "align/display.h"
#include "align/psl.h"
#include "core/params.h"
#include "core/rundata.h"
#include "report/bed12.h"
#include "report/chainfile.h"
#include "report/comparison.h"
#include "report/derived.h"
#include "report/dotplot.h"
#include "report/maf.h"
#include "report/paf.h"
#include "report/placement.h"
#include "report/sam.h"
#include "seq/fasta.h"
#include "stats/gumbel.h"

// Letters are stored as codes, and a code above 15 counts as lowercase. The caller keeps the range
// inside the sequence; a count of zero gives 0.
int32_t count_lowercase(const uint8_t* seq, int32_t position, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (seq[position + i] > 15) ++n;
  return n;
}

// Codes 6 and 22 both count as N. Only 22 is above the bound count_lowercase tests, so a lowercase
// N is counted by both functions.
int32_t count_N(const uint8_t* seq, int32_t position, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (seq[position + i] == 6 || seq[position + i] == 22) ++n;
  return n;
}

// The sequence members point into the global data rather than holding copies, so a Derived is
// usable only while that data stays in place.
Derived derive(const MA* ma) {
  const SeqData& s1 = gv_seq[0];
  const SeqData& s2 = gv_seq[1];
  Derived d;
  d.qname = s1.chunkname[ma->query_chunk];
  d.sname = s2.chunkname[ma->chunk];
  d.qid_length = chunk_identifier_length(s1, ma->query_chunk);
  d.sid_length = chunk_identifier_length(s2, ma->chunk);
  // With gp_ids set, the printed name ends at the identifier. The pointer stays the same and the
  // text is not cut there, so a print has to pass this length through %.*s.
  d.qname_length = gp_ids ? d.qid_length : (int)std::strlen(d.qname);
  d.sname_length = gp_ids ? d.sid_length : (int)std::strlen(d.sname);
  d.Q = s1.chunksize[ma->query_chunk];
  d.S = s2.chunksize[ma->chunk];
  d.qlen = ma->end1 - ma->start1;
  d.slen = ma->end2 - ma->start2;
  d.mm = (int64_t)ma->transitions + ma->transversions;
  d.G = ma->gaps;
  d.GO = (int64_t)ma->gap_opens1 + ma->gap_opens2;
  // The column count is kept doubled, hence the factor 2 in the identity below: with columns2 =
  // 200, mm = 3 and G = 2 it is 100 - 100 * 2 * 5 / 200 = 95.
  d.columns2 = twice_columns(ma);
  // The query length behind the E-value is this chunk's when gp_nbs is nonzero, otherwise that of
  // the whole query set.
  const double m = gp_nbs != 0 ? (double)d.Q : (double)s1.size;
  const double n = (double)s2.size;
  d.E = computeEvalue(gp_k, gp_lambda, m, n, ma->score);
  d.bits = computeBitScore(gp_k, gp_lambda, ma->score);
  // An empty alignment has no columns to be identical: 0 rather than 0/0.
  d.identity = d.columns2 > 0 ? 100.0 - 100.0 * 2 * (double)(d.mm + d.G) / (double)d.columns2 : 0.0;
  d.strand_letter = ma->reverse ? 'r' : 'f';
  d.strand_sign = ma->reverse ? '-' : '+';
  // start1 and end1 count along the alignment's strand, so a reverse alignment needs the
  // reverse-strand letters. The same chunk offset serves both arrays.
  const uint8_t* q = ma->reverse ? gv_data_rev : s1.data;
  d.qseq = q + s1.chunkstart[ma->query_chunk];
  d.sseq = s2.data + s2.chunkstart[ma->chunk];
  return d;
}

namespace {

// Prints 1-based inclusive positions on the forward strand; a reverse alignment shows its query
// range descending. With Q = 100, start1 = 10 and end1 = 30, the forward form is 11-30 and the
// reverse one 90-71.
void write_positions(FILE* out, const MA* ma, const Derived& d, bool full) {
  if (ma->reverse)
    std::fprintf(out, "*(%ld-%ld)(%ld-%ld)", (long)(d.Q - ma->start1), (long)(d.Q + 1 - ma->end1),
                 (long)ma->start2 + 1, (long)ma->end2);
  else
    std::fprintf(out, "*(%ld-%ld)(%ld-%ld)", (long)ma->start1 + 1, (long)ma->end1,
                 (long)ma->start2 + 1, (long)ma->end2);
  std::fprintf(out, " Ev: %g s: %ld/%ld %c\n", d.E, (long)d.qlen, (long)d.slen, d.strand_letter);
  if (!full) return;
  std::fprintf(out, "* \"%.*s\" (%ld bp) / \"%.*s\" (%ld bp)\n", d.qname_length, d.qname,
               (long)d.Q, d.sname_length, d.sname, (long)d.S);
  std::fprintf(out, "* score = %ld : bitscore = %.2f\n", (long)ma->score, (double)(float)d.bits);
  const double triplet =
      computeTripletProbability(ma->mutations1[0], ma->mutations1[1], ma->mutations1[2]);
  std::fprintf(out,
               "* mutations per triplet %ld, %ld, %ld (%.2e) | ts : %ld tv : %ld | entropy : %g\n\n",
               (long)ma->mutations1[0], (long)ma->mutations1[1], (long)ma->mutations1[2],
               (double)(float)triplet, (long)ma->transitions, (long)ma->transversions,
               (double)ma->entropy);
  display_alignment_MA(d.qseq, d.sseq, ma);
}

// Here the query range ascends on both strands, and a reverse alignment is marked by swapping the
// subject ends instead: start2 = 200 and end2 = 220 print as 220 then 201.
void write_tabular(FILE* out, const MA* ma, const Derived& d) {
  std::fprintf(out, "%.*s\t%.*s\t", d.qname_length, d.qname, d.sname_length, d.sname);
  std::fprintf(out, "%3.2f\t", d.identity);
  std::fprintf(out, "%ld\t", (long)(d.columns2 / 2));
  std::fprintf(out, "%ld\t%ld\t", (long)d.mm, (long)d.GO);
  if (ma->reverse)
    std::fprintf(out, "%ld\t%ld\t%ld\t%ld\t", (long)(d.Q + 1 - ma->end1), (long)(d.Q - ma->start1),
                 (long)ma->end2, (long)ma->start2 + 1);
  else
    std::fprintf(out, "%ld\t%ld\t%ld\t%ld\t", (long)ma->start1 + 1, (long)ma->end1,
                 (long)ma->start2 + 1, (long)ma->end2);
  std::fprintf(out, "%.2g\t%.3g\n", d.E, d.bits);
}

// Both ranges ascend whatever the strand, so the f/r letter is the only sign of a reverse
// alignment.
void write_light(FILE* out, const MA* ma, const Derived& d) {
  if (ma->reverse)
    std::fprintf(out, "%ld\t%ld\t%ld\t%ld", (long)(d.Q + 1 - ma->end1), (long)(d.Q - ma->start1),
                 (long)ma->start2 + 1, (long)ma->end2);
  else
    std::fprintf(out, "%ld\t%ld\t%ld\t%ld", (long)ma->start1 + 1, (long)ma->end1,
                 (long)ma->start2 + 1, (long)ma->end2);
  std::fprintf(out, "\t%ld\t%ld\t%c\t%2g\t%3g\n", (long)d.qlen, (long)d.slen, d.strand_letter,
               d.bits, d.E);
}

// Starts a track when the query chunk differs from that of the previous record. Only the last
// chunk is remembered, so one track per query depends on the list keeping a query's alignments
// together.
void write_track(FILE* out, const MA* ma, const Derived& d, int32_t* previous_chunk) {
  if (ma->query_chunk == *previous_chunk) return;
  *previous_chunk = ma->query_chunk;
  std::fprintf(out, "track name=\"%.*s\" description=\"%s\"\n", d.qname_length, d.qname, "empty");
}

// Coordinates are 0-based and half-open, so no 1 is added. On the reverse strand the ends trade
// places: Q = 100, start1 = 10 and end1 = 30 give 70 and 90.
void write_bed(FILE* out, const MA* ma, const Derived& d) {
  std::fprintf(out, "%.*s\t", d.qname_length, d.qname);
  if (ma->reverse)
    std::fprintf(out, "%ld\t%ld\t%c\t%ld\t%ld\t", (long)(d.Q - ma->end1), (long)(d.Q - ma->start1),
                 '-', (long)ma->start2, (long)ma->end2);
  else
    std::fprintf(out, "%ld\t%ld\t%c\t%ld\t%ld\t", (long)ma->start1, (long)ma->end1, '+',
                 (long)ma->start2, (long)ma->end2);
  std::fprintf(out, "%.3g\t%.2g\t", d.bits, d.E);
  std::fprintf(out, "%3.2f\n", d.identity);
}

void write_psl(FILE* out, const MA* ma, const Derived& d) {
  static PslColumns cols;  // only the main thread writes results
  // This fills the letter counts and the blocks printed at the end of the row, so it has to run
  // before either is used.
  alignment_PSL_columns(d.qseq, d.sseq, ma, &cols);
  std::fprintf(out, "%ld\t", (long)cols.matches);
  std::fprintf(out, "%ld\t", (long)cols.mismatches);
  std::fprintf(out, "%ld\t%ld\t", (long)cols.repmatches, (long)cols.ncount);
  std::fprintf(out, "%ld\t%ld\t", (long)ma->gap_opens1, (long)ma->gap_bases1);
  std::fprintf(out, "%ld\t%ld\t", (long)ma->gap_opens2, (long)ma->gap_bases2);
  std::fprintf(out, "%c\t", d.strand_sign);
  if (ma->reverse)
    std::fprintf(out, "%.*s\t%ld\t%ld\t%ld\t", d.qname_length, d.qname, (long)d.Q,
                 (long)(d.Q - ma->end1), (long)(d.Q - ma->start1));
  else
    std::fprintf(out, "%.*s\t%ld\t%ld\t%ld\t", d.qname_length, d.qname, (long)d.Q,
                 (long)ma->start1, (long)ma->end1);
  std::fprintf(out, "%.*s\t%ld\t%ld\t%ld\t", d.sname_length, d.sname, (long)d.S,
               (long)ma->start2, (long)ma->end2);
  // blockCount, blockSizes, qStarts, tStarts.
  write_PSL_blocks(out, cols, 4);
  std::fputc('\t', out);
  write_PSL_blocks(out, cols, 3);
  std::fputc('\t', out);
  write_PSL_blocks(out, cols, 1);
  std::fputc('\t', out);
  write_PSL_blocks(out, cols, 2);
  std::fputc('\n', out);
}

}  // namespace

void display_results(MA* head) {
  FILE* out = results_stream();
  switch (gp_display) {
    case 2:
      std::fprintf(out,
                   "# Fields: Query id, Subject id, %% identity, alignment length, mismatches, gap "
                   "openings, q. start, q. end, s. start, s. end, e-value, bit score\n");
      break;
    case 3:
      std::fprintf(out,
                   "# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit "
                   "score\te-value\n");
      break;
    case 4:
      std::fprintf(out,
                   "# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit "
                   "score\te-value\t%%identity\n");
      break;
    case 7: write_maf_header(out); break;
    // The forms that return here bypass the loop below, so gp_nbO is passed on to those that take
    // the list.
    case 8: write_dotplot(out, head, gp_nbO); return;
    case 10: write_chains(out, head, gp_nbO, gp_net != 0); return;
    case 11: write_sam(out, head, gp_nbO); return;
    case 12: write_comparison(out); return;
    default:
      break;
  }
  // Tested only after the headings are out, so an empty list still yields a heading in the forms
  // that have one.
  if (!head || gp_nbO < 1) return;
  int32_t previous_chunk = -1;
  int32_t written = 0;
  static std::vector<Placement> placements;
  // Entries are looked up by `written` in the loop, so this call must get the same head and limit,
  // and the loop must not skip a record without counting it.
  if (gp_display == 6 && gp_mapq) place_records(head, gp_nbO, gv_seq[0].chunksize, &placements);
  for (const MA* ma = head; ma && written < gp_nbO; ma = ma->next, ++written) {
    const Derived d = derive(ma);
    switch (gp_display) {
      case 0: write_positions(out, ma, d, false); break;
      case 1: write_positions(out, ma, d, true); break;
      case 2: write_tabular(out, ma, d); break;
      case 3: write_light(out, ma, d); break;
      case 4:
        write_track(out, ma, d, &previous_chunk);
        write_bed(out, ma, d);
        break;
      case 5:
        write_track(out, ma, d, &previous_chunk);
        write_psl(out, ma, d);
        break;
      // In PAF, 255 stands for a missing mapping quality; without gp_mapq the placements are not
      // computed and must not be read.
      case 6: write_paf(out, ma, d, gp_mapq ? placements[written].mapq : 255); break;
      case 7: write_maf(out, ma, d); break;
      case 9: write_bed12(out, ma, d); break;
      default: break;
    }
  }
}
