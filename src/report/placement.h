// How the records of one read (a query chunk) stand to each other, for the
// forms that carry SAM flags and mapping qualities. In the order of score
// (higher first, then list order), the first record of a query chunk is
// primary; a later one is secondary when it overlaps, on at least half of
// its query span, a better record that is not itself secondary, and
// supplementary otherwise. The mapping quality is round(60 (1 - s2/s1))
// held to 0..60, s1 the record's score and s2 the best score of another
// record of the chunk covering at least half of its query span (0 if none).
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

enum : uint16_t { kSamReverse = 0x10, kSamSecondary = 0x100, kSamSupplementary = 0x800 };

struct Placement {
  uint16_t flag;
  uint8_t mapq;
};

// One entry per record of the first `limit` of the list, in list order.
// query_sizes: chunk sizes of the first file (reverse ranges are mapped to
// the forward strand).
void place_records(const MA* head, int32_t limit, const int32_t* query_sizes,
                   std::vector<Placement>* out);
