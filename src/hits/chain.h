// Chaining of one closed pending chain into scored alignments.
#pragma once
#include <cstdint>
#include "hits/records.h"

struct Feature;

void ExtendTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                     int32_t L2, Feature* f);
void CheckCountMA(Feature* f, int32_t score);
// Makes tuple b (linked after a) start after a ends on both sequences, both
// losing the overlap; warns and changes nothing when b ends before a starts.
// `off` is the diagonal offset of the pending tuples.
void ResolveOverlaps(int32_t off, tuple* a, tuple* b);
