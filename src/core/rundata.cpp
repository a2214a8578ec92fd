/*
 * Holds the run's shared state; static storage starts even the arrays without initialisers at
 * zero.
 */
#include "core/rundata.h"

SeqData gv_seq[2];
int64_t gv_basecount[2][4];
int64_t gv_tricount[2][64];
uint8_t* gv_data_rev = nullptr;
int32_t* gv_dots = nullptr;
Feature* gv_contexts[4];
MA* gv_ma_head = nullptr;
std::vector<int32_t> gv_chunk_thresholds;
MA* gv_ma_tail = nullptr;
time_t gv_time_spent = 0;
