// Run-wide data: the input files in memory, their counts, the worker
// records and the global result list.
#pragma once
#include <cstdint>
#include <ctime>
#include <vector>
#include "core/feature.h"
#include "core/records.h"

extern SeqData gv_seq[2];           // [0] first file (query side), [1] second file
extern int64_t gv_basecount[2][4];
extern int64_t gv_tricount[2][64];
extern uint8_t* gv_data_rev;        // reverse complement of the first file's letters
extern int32_t* gv_dots;
extern Feature* gv_contexts[4];
extern MA* gv_ma_head;              // global result list
extern MA* gv_ma_tail;
// Per query chunk and strand (2 c + strand): the score threshold in force
// when the chunk's alignments were filtered (the -O limit may have raised
// it). Each element is written by the one worker pair that took the chunk.
extern std::vector<int32_t> gv_chunk_thresholds;
extern time_t gv_time_spent;
