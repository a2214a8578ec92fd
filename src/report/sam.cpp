#include "report/sam.h"

#include <cfloat>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "align/columns.h"
#include "core/fail.h"
#include "core/params.h"
#include "core/rundata.h"
#include "report/bam.h"
#include "report/derived.h"
#include "report/difference.h"
#include "report/placement.h"
#include "seq/fasta.h"

namespace {

void append_number(std::string* out, long long v) {
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", v);
  out->append(text, (size_t)n);
}

// Tabs and line ends would end the header field: they become spaces.
void append_field_text(std::string* out, const char* text) {
  for (const char* c = text; *c; ++c) out->push_back(*c == '\t' || *c == '\n' || *c == '\r' ? ' ' : *c);
}

std::string header_text() {
  std::string h = "@HD\tVN:1.6\tSO:unsorted\n";
  const SeqData& s = gv_seq[1];
  for (int32_t c = 0; c < s.nbchunks; ++c) {
    h += "@SQ\tSN:";
    h.append(s.chunkname[c], (size_t)chunk_identifier_length(s, c));
    h += "\tLN:";
    append_number(&h, s.chunksize[c]);
    h.push_back('\n');
  }
  h += "@PG\tID:kelp\tPN:kelp\tVN:";
  h += KELP_VERSION;
  h += "\tCL:";
  append_field_text(&h, gp_command_line);
  h.push_back('\n');
  return h;
}

// The record of one alignment, without its newline. Positions on the
// query count on the alignment's strand: on the reverse strand the read is
// the reverse complement of the chunk, as SAM writes it (flag 0x10), its
// qualities reversed.
void record_text(std::string* line, const MA* ma, const Derived& d, const Placement& p) {
  static AlignmentColumns cols;  // only the main thread writes results
  alignment_box_columns(d.qseq, d.sseq, ma, &cols);
  line->clear();
  if (d.qid_length > 0)
    line->append(d.qname, (size_t)d.qid_length);
  else
    line->push_back('*');  // a chunk without identifier: a read without name
  line->push_back('\t');
  append_number(line, p.flag);
  line->push_back('\t');
  line->append(d.sname, (size_t)d.sid_length);
  line->push_back('\t');
  append_number(line, (long long)ma->start2 + 1);
  line->push_back('\t');
  append_number(line, p.mapq);
  line->push_back('\t');
  const char clip = gp_soft_clip ? 'S' : 'H';
  const int32_t left = ma->start1, right = d.Q - ma->end1;
  if (cols.runs.empty()) {
    line->push_back('*');
  } else {
    if (left > 0) {
      append_number(line, left);
      line->push_back(clip);
    }
    append_eqx_cigar(line, cols, d.qseq, d.sseq);
    if (right > 0) {
      append_number(line, right);
      line->push_back(clip);
    }
  }
  line->append("\t*\t0\t0\t");
  // Hard clips leave out of SEQ what they clip.
  const int32_t from = gp_soft_clip ? 0 : ma->start1;
  const int32_t to = gp_soft_clip ? d.Q : ma->end1;
  if (cols.runs.empty() || to <= from) {
    line->append("*\t*");
  } else {
    for (int32_t k = from; k < to; ++k) line->push_back(base_letter(d.qseq[k]));
    line->push_back('\t');
    const SeqData& q = gv_seq[0];
    if (!q.quality) {
      line->push_back('*');
    } else {
      const uint8_t* qual = q.quality + q.chunkstart[ma->query_chunk];
      for (int32_t k = from; k < to; ++k) line->push_back((char)(ma->reverse ? qual[d.Q - 1 - k] : qual[k]));
    }
  }
  line->append("\tNM:i:");
  append_number(line, edit_distance(cols, d.qseq, d.sseq));
  line->append("\tAS:i:");
  append_number(line, ma->score);
  line->append("\tcs:Z:");
  append_cs(line, cols, d.qseq, d.sseq, gp_cs == 2);
  // The tag is a single-precision float in BAM: SAM gives the same value,
  // E-values below its normal range as 0 (a subnormal float would print
  // with other digits from BAM).
  const float E = (float)d.E;
  char e[32];
  std::snprintf(e, sizeof e, "\tZE:f:%.2g", E < FLT_MIN ? 0.0 : (double)E);
  line->append(e);
}

}  // namespace

void check_reference_names(const SeqData& subject, const char* filename) {
  std::unordered_map<std::string_view, int32_t> seen;
  for (int32_t c = 0; c < subject.nbchunks; ++c) {
    const std::string_view id(subject.chunkname[c], (size_t)chunk_identifier_length(subject, c));
    if (id.empty())
      fail_input("* Error : file \"%s\" : chunk %ld has no identifier : SAM needs a name per "
                 "reference sequence\n", filename, (long)c + 1);
    const auto [it, fresh] = seen.emplace(id, c);
    if (!fresh)
      fail_input("* Error : file \"%s\" : chunks %ld and %ld have the same identifier \"%.*s\" : "
                 "SAM needs one name per reference sequence\n", filename, (long)it->second + 1,
                 (long)c + 1, (int)id.size(), id.data());
  }
}

void write_sam(FILE* out, const MA* head, int32_t limit) {
  const std::string header = header_text();
  BamWriter* bam = bam_name(gp_output_name) ? open_bam(out, gp_output_name, header) : nullptr;
  if (!bam) std::fputs(header.c_str(), out);
  static std::vector<Placement> placements;
  place_records(head, limit, gv_seq[0].chunksize, &placements);
  std::string line;
  size_t k = 0;
  for (const MA* ma = head; ma && k < placements.size(); ma = ma->next, ++k) {
    record_text(&line, ma, derive(ma), placements[k]);
    if (bam) {
      write_bam_line(bam, line);
    } else {
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), out);
    }
  }
  if (bam) close_bam(bam);
}
