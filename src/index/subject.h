// Seed-key index of the whole subject side, built once per run when query
// chunks are searched by their seed hits: for every seed and key, the
// window starts where the subject reads that key, as positions in the
// concatenated letters of the second data set, increasing.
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
  int64_t total = 0;  // letters of the subject it was built from
  SubjectSeedIndex seed[KELP_MAX_SEEDS];
  size_t bytes = 0;  // memory of the arrays above
};

// Null until built; read-only while workers run.
extern SubjectIndex* gv_subject_index;
// Memory of the index once built (it stays known after the index is
// released at the end of the search); 0 when it was never built.
extern size_t gv_subject_index_bytes;

// Positions and offsets are 32-bit, which keeps the index at four bytes
// per window: a subject of 2^32 letters or more is never indexed (its
// chunks are scanned instead).
bool SubjectIndexFits(const SeqData& subject);

// Windows that lie inside one chunk and read a key that the seed indexes;
// keys of excluded words are left out, as no query index holds them.
// Only for a subject that SubjectIndexFits.
SubjectIndex* BuildSubjectIndex(const SeqData& subject);
void FreeSubjectIndex(SubjectIndex* index);
