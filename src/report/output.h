// The result forms.
#pragma once
#include <cstdint>
#include "core/records.h"

void display_results(MA* head);
// Reads seq[position] up to seq[position + count - 1] without a bounds check.
int32_t count_lowercase(const uint8_t* seq, int32_t position, int32_t count);
int32_t count_N(const uint8_t* seq, int32_t position, int32_t count);
