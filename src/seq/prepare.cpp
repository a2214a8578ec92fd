// STUB: to be replaced by the real implementation.
#include "seq/prepare.h"
const uint8_t complement_code[32] = {3, 2, 1, 0, 5, 4, 6, 0, 11, 9, 10, 8, 15, 14, 13, 12,
                                     19, 18, 17, 16, 21, 20, 22, 16, 27, 25, 26, 24, 31, 30, 29, 28};
int CreateDataReverseComplement(const uint8_t*, int32_t, int32_t, const int32_t*, const int32_t*, uint8_t**) { return 0; }
int32_t* ComputeDotsTable(int32_t, const int32_t*) { return nullptr; }
double Entropy(const uint8_t*, int32_t, int32_t, int) { return 0.0; }
