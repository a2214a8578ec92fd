// STUB: to be replaced by the real implementation.
#include "hits/chain.h"
void ExtendTupleList(tuplelist*, const uint8_t*, int32_t, const uint8_t*, int32_t, Feature*) {}
void CheckCountMA(Feature*, int32_t) {}
