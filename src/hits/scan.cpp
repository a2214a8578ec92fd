// STUB: to be replaced by the real implementation.
#include "hits/scan.h"
int32_t* gv_delta_shift = nullptr;
void initialise_deltashift() {}
void Assemble(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, char**, const int32_t*, const int32_t*, Feature*) {}
void AssembleSelfReverse(const uint8_t*, const uint8_t*, int32_t, Feature*) {}
void AssembleSelfForward(const uint8_t*, int32_t, Feature*) {}
void ExtendAllTupleLists(const uint8_t*, int32_t, const uint8_t*, int32_t, Feature*) {}
void ExtendClosedTupleLists(Feature*) {}
void ProgressDots(int64_t, int64_t, Feature*) {}
