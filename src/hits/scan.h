// Seed hit scanning: index sequence 1, scan sequence 2, build pending chains.
#pragma once
#include <cstdint>

struct Feature;
struct TuplePool;

extern int32_t* gv_delta_shift;  // 0, -1, 1, -2, 2, ... +-gp_delta

void initialise_deltashift();
void Assemble(const uint8_t* seq1, int32_t L1, const uint8_t* data2, int64_t total2,
              int32_t nbchunks2, char** chunkname2, const int32_t* chunksize2,
              const int64_t* chunkstart2, Feature* ctx);
void AssembleSelfReverse(const uint8_t* seq1, const uint8_t* seq2, int32_t L1, Feature* ctx);
void AssembleSelfForward(const uint8_t* seq, int32_t L1, Feature* ctx);
void ExtendAllTupleLists(const uint8_t* seq1, int32_t L1, const uint8_t* seq2, int32_t L2,
                         Feature* ctx);
void ProgressDots(int64_t position, int64_t total, Feature* ctx);
// The tuple pool of the scan running on ctx, or null outside a scan.
TuplePool* ScanTuplePool(Feature* ctx);
