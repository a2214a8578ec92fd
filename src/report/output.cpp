// STUB: to be replaced by the real implementation.
#include "report/output.h"
void display_results(MA*) {}
int32_t count_lowercase(const uint8_t*, int32_t, int32_t) { return 0; }
int32_t count_N(const uint8_t*, int32_t, int32_t) { return 0; }
