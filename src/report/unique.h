// Culling of contained alignments (-u): an alignment goes when every aligned
// pair of letters it has is an aligned pair of a kept alignment of the same
// subject chunk with a higher score, or with the same score and earlier in
// the list. A worker's list holds one strand of one query chunk, so the
// alignments compared always share strand and chunk pair.
#pragma once
#include <cstdint>

struct Feature;

// Culls the worker's list in place (list order is kept) and returns how many
// alignments were dropped.
uint32_t cull_contained_MA(Feature* f, const uint8_t* query, const uint8_t* data2,
                           const int64_t* chunkstart2);
