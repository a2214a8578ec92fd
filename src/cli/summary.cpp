// STUB: to be replaced by the real implementation.
#include "cli/summary.h"
void PrintParameters() {}
void PrintStatistics() {}
