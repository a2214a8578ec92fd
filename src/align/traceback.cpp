// STUB: to be replaced by the real implementation.
#include "align/traceback.h"
void initialise_aligment(int32_t, Feature*) {}
int alignment_stats_MA(const uint8_t*, const uint8_t*, MA*, Feature*) { return 0; }
