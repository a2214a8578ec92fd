// Run driver: the main stages, the chunk loop and the strand workers.
#pragma once
#include <cstdint>
#include <ctime>
#include "cli/feature.h"
#include "seq/fasta.h"

extern SeqData gv_seq[2];           // [0] first file (query side), [1] second file
extern int32_t gv_basecount[2][4];
extern int32_t gv_tricount[2][64];
extern uint8_t* gv_data_rev;        // reverse complement of the first file's letters
extern int32_t* gv_dots;
extern Feature* gv_contexts[4];
extern MA* gv_ma_head;              // global result list
extern MA* gv_ma_tail;
extern time_t gv_time_spent;

// Main stages after the argument handling; returns the exit status.
int RunDriver();
void InitFeature(Feature** slot);
void ProcessChunks(int pair);
void StrandWorker(Feature* ctx);
// The six progress steps of the strand workers (k = 1..6).
void ProgressStep(int k);
void InitProgressLocks();
