// The six progress steps of the strand workers: each stage text is written
// once every strand has reached it.
#pragma once

// Step k = 1..6.
void ProgressStep(int k);
void InitProgressLocks();
