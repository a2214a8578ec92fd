// Output form 6: PAF, one line per alignment.
#pragma once
#include <cstdio>

#include "report/derived.h"

void write_paf(FILE* out, const MA* ma, const Derived& d);
