// Seed-key index of the subject side, built when query chunks are searched
// by their seed hits: for every seed and key, the window starts where the
// subject reads that key, as positions in the concatenated letters of the
// second data set counted from the first letter of the index, increasing.
// It covers the whole subject, or a slice of whole subject chunks when the
// whole would not fit the memory allowed (gp_subject_slice).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/params.h"
#include "core/records.h"

struct SubjectSeedIndex {
  std::vector<uint64_t> excluded;  // ExcludedKeyBits of the seed
  uint32_t* first = nullptr;       // 2^weight + 1 offsets into pos
  uint32_t* pos = nullptr;         // window starts, grouped by key
};

struct SubjectIndex {
  int32_t seeds = 0;
  int32_t first_chunk = 0, end_chunk = 0;  // subject chunks [first, end)
  int64_t origin = 0;  // subject position of the first letter of chunk `first_chunk`
  int64_t total = 0;   // letters of those chunks
  SubjectSeedIndex seed[KELP_MAX_SEEDS];
  size_t bytes = 0;  // memory of the arrays above
};

// Null until built; read-only while workers run.
extern SubjectIndex* gv_subject_index;
// Memory of the index once built (it stays known after the index is
// released at the end of the search); 0 when it was never built.
extern size_t gv_subject_index_bytes;
// Slices the index was built in one after another (0: never built in
// slices); gv_subject_index_bytes is then the largest slice's.
extern int32_t gv_subject_index_slices;

// Positions and offsets are 32-bit, which keeps the index at four bytes
// per window: chunks of 2^32 letters or more are never indexed together
// (a whole subject that large is indexed in slices, or scanned).
bool SubjectIndexFits(const SeqData& subject);
bool SubjectIndexFits(const SeqData& subject, int32_t first, int32_t end);

// Windows that lie inside one chunk and read a key that the seed indexes;
// keys of excluded words are left out, as no query index holds them.
// Of the whole subject, or of chunks [first, end); only where it fits.
SubjectIndex* BuildSubjectIndex(const SeqData& subject);
SubjectIndex* BuildSubjectIndex(const SeqData& subject, int32_t first, int32_t end);
void FreeSubjectIndex(SubjectIndex* index);

// Peak bytes of the index of chunks [first, end) for the seeds in force,
// while it is built and once built: an upper bound, from the letters seeds
// can key (after masking), for the memory plan.
size_t SubjectSliceBytes(const SeqData& subject, int32_t first, int32_t end);
// Boundaries of the slices within `bytes` each: runs of whole chunks, in
// order, from 0 to the chunk count; a chunk above `bytes` alone forms one.
// `bytes` 0: one slice of every chunk. The slices also keep each index
// within 32-bit positions.
std::vector<int32_t> SubjectSlices(const SeqData& subject, int64_t bytes);
