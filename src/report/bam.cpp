/*
 * SAM text lines become BAM records: htslib parses each line against the header given at the
 * start, then writes the binary form. Calls run open_bam, write_bam_line per record, close_bam,
 * sharing one BamWriter whose record and text buffer are reused. Built without KELP_HTSLIB,
 * open_bam returns null and the other two do nothing.
 */
#include "report/bam.h"

#include <cstring>
#include <strings.h>

#include "core/outfile.h"

bool bam_name(const char* name) {
  // A null name counts as empty, and the length test keeps name + n - 4 inside the string.
  const size_t n = name ? std::strlen(name) : 0;
  return n >= 4 && strcasecmp(name + n - 4, ".bam") == 0;
}

#ifdef KELP_HTSLIB

#include <unistd.h>

#include <htslib/hfile.h>
#include <htslib/kstring.h>
#include <htslib/sam.h>

struct BamWriter {
  samFile* file;
  sam_hdr_t* header;
  bam1_t* record;
  kstring_t text;
};

bool bam_supported() { return true; }

BamWriter* open_bam(FILE* out, const char* name, const std::string& header) {
  // The duplicate shares the file offset but not the stdio buffer, so pending bytes must go out
  // first.
  if (std::fflush(out) != 0) FailResultsWrite("cannot flush the results stream");
  // htslib closes what it is given: a copy of the descriptor, so that the
  // results stream still closes (and syncs) the file as for every form.
  const int fd = dup(fileno(out));
  hFILE* h = fd >= 0 ? hdopen(fd, "w") : nullptr;
  if (!h) {
    if (fd >= 0) close(fd);
    FailResultsWrite("cannot open the BAM stream");
  }
  // The braces zero the text buffer, which kputsn then grows from null.
  BamWriter* w = new BamWriter{};
  w->file = hts_hopen(h, name, "wb");
  if (!w->file) FailResultsWrite("cannot start the BAM stream");
  w->header = sam_hdr_parse(header.size(), header.c_str());
  if (!w->header) FailResultsWrite("htslib refused the SAM header");
  if (sam_hdr_write(w->file, w->header) < 0) FailResultsWrite("BAM header not written");
  w->record = bam_init1();
  if (!w->record) FailResultsWrite("BAM record not allocated");
  return w;
}

void write_bam_line(BamWriter* w, const std::string& line) {
  // Only the length is reset, keeping the allocation; the line is copied because sam_parse1
  // modifies its input.
  w->text.l = 0;
  if (kputsn(line.data(), line.size(), &w->text) < 0) FailResultsWrite("BAM record not allocated");
  if (sam_parse1(&w->text, w->header, w->record) < 0) {
    const std::string why = "htslib refused the record " + line.substr(0, line.find('\t'));
    FailResultsWrite(why.c_str());
  }
  if (sam_write1(w->file, w->header, w->record) < 0) FailResultsWrite("BAM record not written");
}

void close_bam(BamWriter* w) {
  if (hts_close(w->file) < 0) FailResultsWrite("BAM stream not closed");
  bam_destroy1(w->record);
  sam_hdr_destroy(w->header);
  free(w->text.s);
  delete w;
}

#else

bool bam_supported() { return false; }
BamWriter* open_bam(FILE*, const char*, const std::string&) { return nullptr; }
void write_bam_line(BamWriter*, const std::string&) {}
void close_bam(BamWriter*) {}

#endif
