// STUB: to be replaced by the real implementation.
#include "align/extend.h"
int32_t ungapped_score(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t) { return 0; }
int32_t banded_gap_score(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, Feature*) { return 0; }
void right_greedy_extension(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*) {}
void left_greedy_extension(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*) {}
void right_banded_extension(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, Feature*) {}
void left_banded_extension(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, Feature*) {}
