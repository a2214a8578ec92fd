// PSL block columns (output form 5).
#pragma once
#include <cstdint>
#include "core/records.h"

// selector: 4 blockCount, 3 blockSizes, 1 qStarts, 2 tStarts.
int alignment_PSL_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma, int selector);
