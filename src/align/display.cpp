// STUB: to be replaced by the real implementation.
#include "align/display.h"
int display_alignment_MA(const uint8_t*, const uint8_t*, const MA*) { return 0; }
int number_width(long) { return 1; }
