// Seed-key index of one stretch of letters for one seed.
#pragma once
#include <cstddef>
#include <cstdint>

struct Feature;

int CreateKeyList(const uint8_t* letters, int32_t L, int s, int32_t** first, size_t* first_size,
                  int32_t** listcompress, size_t* listcompress_size, Feature* f);
