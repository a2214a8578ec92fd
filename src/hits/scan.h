// Seed hit scanning: index sequence 1, scan sequence 2, build pending chains.
#pragma once
#include <cstdint>

struct ChainBatch;
struct Feature;
struct SeqData;
struct TuplePool;
struct SharedKeyIndex;

extern int32_t* gv_delta_shift;  // 0, -1, 1, -2, 2, ... +-gp_delta

void initialise_deltashift();
void Assemble(const uint8_t* seq1, int32_t L1, const uint8_t* data2, int64_t total2,
              int32_t nbchunks2, char** chunkname2, const int32_t* chunksize2,
              const int64_t* chunkstart2, Feature* ctx);
// What one strand's scan of a query chunk leaves for the next slice of
// the subject when the subject index is built in slices: the batches
// walked but not yet committed, in hand-over order. They wait for the
// chunk's turn (every earlier chunk's -O counts), which comes only once the
// earlier chunks have searched their last slice.
struct ScanCarry {
  ChainBatch* inflight = nullptr;
  ChainBatch* inflight_tail = nullptr;
  int64_t uncommitted_events = 0;
  bool started = false;  // an earlier slice was searched
  bool last = true;      // set by the caller: the slice is the chunk's last
};
// Assemble over the subject chunks [first, end) only, for one slice: with
// ctx->subject_index the slice's index (or null), and `carry` what the
// chunk's scan of the slice before left. Before its last slice the scan
// never waits for the turn and passes nothing on.
void AssembleSlice(const uint8_t* seq1, int32_t L1, const SeqData& subject, int32_t first,
                   int32_t end, ScanCarry* carry, Feature* ctx);
void AssembleSelfReverse(const uint8_t* seq1, const uint8_t* seq2, int32_t L1, Feature* ctx);
void AssembleSelfForward(const uint8_t* seq, int32_t L1, Feature* ctx);
void ExtendAllTupleLists(const uint8_t* seq1, int32_t L1, const uint8_t* seq2, int32_t L2,
                         Feature* ctx);
void ProgressDots(int64_t position, int64_t total, Feature* ctx);
// One key index of a query chunk (`letters`, its forward strand) for both
// strand workers when every seed is a palindrome and the letters read the
// same keys mirrored (index/mirror): set as Feature::shared_keys of both
// before they start; the first scan that needs it builds it, the last of
// the `users` scans to end frees its arrays. Deleted after both are joined.
SharedKeyIndex* NewSharedKeyIndex(const uint8_t* letters, int32_t L, int32_t users);
void DeleteSharedKeyIndex(SharedKeyIndex* x);
// The tuple pool of the scan running on ctx, or null outside a scan.
TuplePool* ScanTuplePool(Feature* ctx);
