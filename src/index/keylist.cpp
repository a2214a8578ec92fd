// STUB: to be replaced by the real implementation.
#include "index/keylist.h"
int CreateKeyList(const uint8_t*, int32_t, int, int32_t**, size_t*, int32_t**, size_t*, Feature*) { return 0; }
