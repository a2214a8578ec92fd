// One-to-one alignments (-B one): alignments taken in score order (the
// order of -B), each cut at alignment columns so that no letter of a query
// chunk and no letter of a subject chunk lies in two kept alignments.
#pragma once
#include <cstdint>

#include "core/records.h"

// Pieces under this many columns are dropped: they are the frayed ends of
// an overlap rather than placements of their own, and a span of two seeds
// is the least that could have started an alignment by itself.
constexpr int32_t kOneToOneMinColumns = 30;

// Per strand (0 forward, 1 reverse), in alignments of the list.
struct OneToOneCounts {
  uint64_t dropped[2] = {0, 0};         // nothing of them kept
  uint64_t trimmed[2] = {0, 0};         // kept in part, in one or more pieces
  uint64_t pieces_dropped[2] = {0, 0};  // pieces too short, or failing the thresholds
};

// Replaces the global result list by its one-to-one alignments, in the
// order the sort code gives them. A piece is a new alignment of its own
// columns: its coordinates, score, E-value, statistics and entropy are
// those of an alignment found with these columns, and it must pass the
// score threshold and the entropy filter as one would.
void keep_one_to_one_MA(OneToOneCounts* counts);
