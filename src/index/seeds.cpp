// STUB: to be replaced by the real implementation.
#include "index/seeds.h"
void SetDefaultSeeds() {}
void ParsePatternOption(const char*, const char*) {}
void PrepareSeeds() {}
