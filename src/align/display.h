// Alignment text display (output form 1).
#pragma once
#include <cstdint>
#include "hits/records.h"

int display_alignment_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma);
int number_width(long v);
