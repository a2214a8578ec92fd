// PSL block output (output form 5).
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/records.h"

// What a PSL line takes from the alignment's columns. Over the aligned
// columns: matches (same letter, upper-case query letter), repMatches (same
// letter, lower-case query letter), nCount (an N on either side) and
// misMatches (the rest) add up to the blocks' total.
struct PslColumns {
  int32_t matches, mismatches, repmatches, ncount;
  std::vector<int32_t> sizes, qstarts, tstarts;
};

// Rebuilds the columns of the alignment once for the whole line.
void alignment_PSL_columns(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                           PslColumns* out);
// selector: 4 blockCount, 3 blockSizes, 1 qStarts, 2 tStarts.
int alignment_PSL_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma, int selector);
// Writes one block column, as alignment_PSL_MA does, from columns already built.
void write_PSL_blocks(FILE* out, const PslColumns& c, int selector);
