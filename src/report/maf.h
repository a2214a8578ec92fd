// Output form 7: MAF, one block of two rows per alignment.
#pragma once
#include <cstdio>

#include "report/derived.h"

void write_maf_header(FILE* out);
void write_maf(FILE* out, const MA* ma, const Derived& d);
