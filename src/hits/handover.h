// Batches of closed chains handed over by the scanners, and the run-wide
// pool of chaining threads that walks them.
//
// A scanner cuts every hand-over into batches, each a private list of chains
// already unlinked from its pending list, and hands them to the pool (or
// walks them itself when the run has no chaining threads).  Whoever walks a
// batch only writes the batch; the scanner commits the batches' logs in
// hand-over order on its own thread once they are done.
#pragma once
#include <atomic>
#include <cstdint>

#include "hits/chain.h"

struct Feature;

struct ChainBatch {
  tuplelist* chains = nullptr;   // linked through `next`
  int32_t count = 0;             // chains holding tuples
  const uint8_t* seq1 = nullptr;
  int32_t L1 = 0;
  const uint8_t* seq2 = nullptr;  // the chains' sequence-2 chunk
  int32_t L2 = 0;
  int32_t off = 0;               // diagonal offset of the pending tuples
  TuplePool* pool = nullptr;     // the scan's pool, which the batch only gives back to
  int32_t subject_chunk = 0;
  int32_t floor = 0;             // the threshold when the batch was cut
  int32_t at = 0;                // its hand-over position (the chunk length: final pass)
  ChainLog log;
  // Set by whoever walked the batch; release, so that the scanner's acquire
  // load sees the whole log.
  std::atomic<bool> done{false};
  ChainBatch* next = nullptr;    // the scanner's queue of batches in flight
};

// Starts `threads` chaining threads (0: every batch is walked by its
// scanner at hand-over); once per run, before the first scan.
void ChainPoolStart(int32_t threads);
// Ends them, after the last scan.
void ChainPoolStop();
int32_t ChainPoolThreads();
// The thread's own alignment buffer for the banded scores of the batches it
// walks (a scanner lends its worker record's).
void ChainPoolSetScratch(Feature* f);
// Queues the batch, or walks it at once without chaining threads.
void ChainPoolSubmit(ChainBatch* b);
// Walks the batch at once, on this thread.
void ChainBatchWalk(ChainBatch* b);
// Waits until the batch is done, walking queued batches meanwhile.
void ChainPoolWait(ChainBatch* b);

// Commit order of the query chunks of one strand: the -O counts carry from
// one chunk to the next, so a chunk's logs replay only once every earlier
// chunk of that strand has replayed all of its own.
struct CommitTurn {
  // The chunk whose logs may replay.  Release on the hand-over of the turn,
  // acquire when it is checked: the counts the previous chunk wrote are
  // then visible to the next.
  std::atomic<int32_t> chunk{0};
  // The chunk searched after chunk c (chunks too short to index are not),
  // or null for c + 1.
  const int32_t* after = nullptr;
};
bool TurnHeld(const CommitTurn* t, int32_t chunk);
// Waits for the turn of `chunk`, walking queued batches meanwhile.
void TurnWait(const CommitTurn* t, int32_t chunk);
// Passes the turn from `chunk` to the chunk searched after it.
void TurnPass(CommitTurn* t, int32_t chunk);
