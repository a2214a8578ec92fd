// Best placement (-B): one alignment per region. In score order an
// alignment is kept when at most a tenth of its query letters lie in kept
// alignments of the same query chunk (on any subject chunk and strand);
// with `both`, also at most a tenth of its subject letters in kept
// alignments of the same subject chunk (of any query chunk).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/records.h"

enum : int32_t { kBestOff = 0, kBestQuery = 1, kBestBoth = 2, kBestOne = 3 };

// An alignment as -B weighs it, its sort key held with it.
struct BestCandidate {
  int32_t score, query_chunk, chunk, reverse;
  int32_t q0, q1;  // query letters on the chunk's forward strand
  int32_t s0, s1;
  size_t position;  // in the list
  MA* ma;
};

// Kept letters of one chunk as disjoint, non-touching intervals: start ->
// end. Lookups and insertions are logarithmic in the intervals held.
using LetterCover = std::map<int32_t, int32_t>;
void cover_add(LetterCover* c, int32_t a, int32_t b);

// The list's alignments in the order -B takes them: higher scores first;
// equal scores by query chunk, subject chunk, forward strand before
// reverse, then the query range, then the subject range, all ascending,
// and last by list position. So what is kept does not depend on the sort
// code, the thread count or on other query chunks.
std::vector<BestCandidate> best_order(MA* head, const int32_t* query_sizes);

// Drops the alignments that are not kept from the list, whose order is
// otherwise unchanged, and adds them to dropped[strand].
void keep_best_MA(MA** head, MA** tail, int32_t mode, int32_t query_chunks,
                  const int32_t* query_sizes, int32_t subject_chunks, uint64_t dropped[2]);
