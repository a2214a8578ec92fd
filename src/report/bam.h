// BAM through htslib: SAM text lines turned into BAM records, so that both
// encodings carry the same fields. Without htslib at build time only
// bam_supported() is defined to answer; the argument check refuses ".bam".
#pragma once
#include <cstdio>
#include <string>

struct BamWriter;

bool bam_supported();
// Whether the results named `name` are to be BAM (it ends in ".bam").
bool bam_name(const char* name);

// Starts BAM on the descriptor of `out` (nothing written to it yet) with the
// SAM header text; every failure ends the run with the write error.
BamWriter* open_bam(FILE* out, const char* name, const std::string& header);
// One SAM record line, without its newline.
void write_bam_line(BamWriter* w, const std::string& line);
// Writes the end-of-file block and releases the writer; `out` stays open.
void close_bam(BamWriter* w);
