// Chaining of one closed pending chain into scored alignments.
//
// The work is split in two so that chains can be walked on any thread and
// their results still take effect in hand-over order:
//  - the walk (WalkTupleList) decides everything that does not depend on
//    the score threshold, and scores every candidate that could pass a
//    threshold at least `floor`; it writes one event per such candidate;
//  - the commit (CommitChainLog) replays the events in order against the
//    worker's real threshold and -O counts, on the worker's own thread.
#pragma once
#include <cstdint>
#include <vector>
#include "hits/records.h"

struct Feature;

// One event of a walk, in walk order.
struct ChainEvent {
  enum Kind : uint8_t {
    kRun,       // the last run of a chain: scored without a gate
    kGatedRun,  // scored only when `gate` is above the threshold
    kOverlap,   // the overlap warning, with copies of the two tuples in `run`
  };
  uint8_t kind;
  uint8_t passed;  // E above the floor and the box complex enough
  int32_t gate;
  int32_t E;       // score after the first (greedy or banded) extensions
  int32_t start1, start2, end1, end2, score;  // when passed
  tuple* run;      // when passed: heap tuples of the run (diag offset kept)
};

struct ChainLog {
  // One byte per event in walk order: most chains end in a last run that
  // fails the floor, and all its replay needs is the score class it counts
  // in (0..31); kFullEvent stands for the next entry of `events`.  A log
  // may wait long for its replay, so its size matters.
  static constexpr uint8_t kFullEvent = 0xFF;
  std::vector<uint8_t> codes;
  std::vector<ChainEvent> events;
  // Pooled tuples and chain nodes the walk gave up (null pool: freed at once).
  TupleRelease release;
};

// Walks the chain of tl (the node itself is left to the caller, empty);
// seq2 is the chain's sequence-2 chunk, `off` the pending diagonal offset.
// `scratch` lends its alignment buffer to the banded scores; `pool` is the
// pool of the chain's tuples, or null for heap tuples. `following`, when
// given, starts the list (through `next`) of the chains this thread walks
// next, on the same sequences and offset: the first gap score of one of
// the next three may be computed beside this chain's (the result is the
// same either way; only their first two tuples are read).
void WalkTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                   int32_t L2, int32_t off, int32_t floor, Feature* scratch, TuplePool* pool,
                   ChainLog* log, const tuplelist* following = nullptr);
// Asks the processor for the letters the walk of tl will read first (its
// first tuples and the extension windows next to them), so that a batch's
// walk can fetch them while it walks earlier chains.  Reads only tuples.
void PrefetchTupleList(const tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                       int32_t L2, int32_t off);
// Replays the events against f's threshold and counts: alignments of
// subject chunk `chunk` join f's list; the events are emptied.
void CommitChainLog(ChainLog* log, Feature* f, int32_t chunk);

// Gives up the events of a walk that is not to be replayed.
void DiscardChainLog(ChainLog* log);

// Walk and commit at once, on f's thread with f's threshold.
void ExtendTupleList(tuplelist* tl, const uint8_t* seq1, int32_t L1, const uint8_t* seq2,
                     int32_t L2, Feature* f);
void CheckCountMA(Feature* f, int32_t score);
// The -O class of a score: its bit length, 0 when not positive.
int32_t ScoreClass(int32_t score);
void CheckCountClass(Feature* f, int32_t b);
// Makes tuple b (linked after a) start after a ends on both sequences, both
// losing the overlap; warns and changes nothing when b ends before a starts.
// `off` is the diagonal offset of the pending tuples.
void ResolveOverlaps(int32_t off, tuple* a, tuple* b);
