// Output form 6: PAF, one line per alignment.
#pragma once
#include <cstdio>

#include "report/derived.h"

// mapq: column 12 (255 when not asked for). --eqx writes the CIGAR with
// =/X, --cs adds the cs tag.
void write_paf(FILE* out, const MA* ma, const Derived& d, int mapq);
