// Best placement (-B): one alignment per region. In score order an
// alignment is kept when at most a tenth of its query letters lie in kept
// alignments of the same query chunk (on any subject chunk and strand);
// with `both`, also at most a tenth of its subject letters in kept
// alignments of the same subject chunk (of any query chunk).
#pragma once
#include <cstdint>

#include "core/records.h"

enum : int32_t { kBestOff = 0, kBestQuery = 1, kBestBoth = 2 };

// Drops the alignments that are not kept from the list, whose order is
// otherwise unchanged, and adds them to dropped[strand].
void keep_best_MA(MA** head, MA** tail, int32_t mode, int32_t query_chunks,
                  const int32_t* query_sizes, int32_t subject_chunks, uint64_t dropped[2]);
