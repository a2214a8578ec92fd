// Run driver: the main stages, the chunk loop and the strand workers.
#pragma once
#include "core/feature.h"

// Main stages after the argument handling; returns the exit status.
int RunDriver();
void InitFeature(Feature** slot);
void ProcessChunks(int pair);
void StrandWorker(Feature* ctx);
