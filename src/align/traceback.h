// Banded realignment of an alignment's pieces with traceback, and the
// statistics consumer of its columns.
#pragma once
#include <cstdint>
#include "hits/records.h"

struct Feature;

void initialise_aligment(int32_t n, Feature* f);
int alignment_stats_MA(const uint8_t* seq1, const uint8_t* seq2, MA* ma, Feature* f);
