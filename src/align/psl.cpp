// STUB: to be replaced by the real implementation.
#include "align/psl.h"
int alignment_PSL_MA(const uint8_t*, const uint8_t*, const MA*, int) { return 0; }
