// Reverse complement, progress-dot budget, k-mer entropy.
#pragma once
#include <cstdint>

extern const uint8_t complement_code[32];

int CreateDataReverseComplement(const uint8_t* data, int64_t size, int32_t nbchunks,
                                const int32_t* chunksize, const int64_t* chunkstart,
                                uint8_t** data_rev);
int32_t* ComputeDotsTable(int32_t nbchunks, const int32_t* chunksize);
double Entropy(const uint8_t* letters, int32_t start, int32_t length, int k);
// Letters a seed can key: A, C, G, T (U as T) in either case, less those
// that the not-indexable table marks (-l) and those the mask holds (-R).
struct SeedMask;
int64_t IndexableLetters(const uint8_t* letters, int64_t size, const SeedMask& mask);
