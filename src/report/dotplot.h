// Output form 8: a dot plot of the alignments, as an SVG picture.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"

// Draws the first `limit` alignments of the list.
void write_dotplot(FILE* out, const MA* head, int32_t limit);
