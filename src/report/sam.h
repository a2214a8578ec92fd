// Output form 11: SAM, or BAM when the results file is named *.bam. The
// query chunk is the read, the subject chunk the reference.
#pragma once
#include <cstdio>

#include "core/records.h"

// SAM names each reference by its identifier, once: a subject chunk without
// one, or two chunks with one identifier, end the run before the search
// with an input-file error.
void check_reference_names(const SeqData& subject, const char* filename);

// The header, then a record for each of the first `limit` alignments.
void write_sam(FILE* out, const MA* head, int32_t limit);
