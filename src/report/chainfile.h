// Output form 10: UCSC chain format, the subject as the target; with the
// net, the chains cut to the pieces of the subject-side net.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"

// Chains the first `limit` alignments of the list and writes the chains,
// or with `net` the pieces of the net, by descending score.
void write_chains(FILE* out, const MA* head, int32_t limit, bool net);
