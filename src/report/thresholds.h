// Identity and length filters (--min-identity, --min-length) on a worker's
// list, after -u and before -B, the sort and every form.
#pragma once
#include <cstdint>

#include "core/records.h"

struct Feature;

// Whether the alignment holds at least `percent` matches among its columns
// and at least `columns` columns. Columns and identity are those of the
// tabular form: columns = (qlen + slen + gap letters) / 2, identity =
// matches over columns, matches being the aligned pairs of equal letters.
bool identity_reaches(const MA* ma, double percent);
bool length_reaches(const MA* ma, int32_t columns);

// Drops, in place, the alignments that fail either filter (identity is
// tested first), counting them on the worker's two counters.
void filter_identity_length_MA(Feature* f);
