// Output form 9: BED12, one line per alignment on the first file's chunks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "align/columns.h"
#include "report/derived.h"

// Blocks on the query chunk's forward strand, starts relative to the
// alignment's start there, ascending.
struct Bed12Blocks {
  std::vector<int32_t> sizes, starts;
};

// Blocks from the whole box's columns: query letters facing a gap leave a
// hole between blocks, subject letters facing a gap take no query position
// and join the blocks around them; the first and last blocks reach the
// alignment's ends. Q is the query chunk's size.
void bed12_blocks(const AlignmentColumns& cols, const MA* ma, int32_t Q, Bed12Blocks* out);

void write_bed12(FILE* out, const MA* ma, const Derived& d);
