// Closing run summary on standard error.
#pragma once

void PrintParameters();
void PrintStatistics();
