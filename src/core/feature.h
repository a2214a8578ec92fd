// The per-strand worker record.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <thread>
#include "core/records.h"
#include "core/warnings.h"

struct CommitTurn;
struct SharedKeyIndex;
struct SubjectIndex;

struct Feature {
  const uint8_t* query = nullptr;
  int32_t query_length = 0;
  int32_t strand = 0;
  int32_t diag_offset = 0;
  int32_t* buffer01 = nullptr;
  int64_t buffer01_ints = 0;  // integers buffer01 holds now: it grows on need
  int32_t dots_printed = 1;
  int64_t* MAcount = nullptr;  // per score class: can pass 2^31 on a draft against a mammal genome
  // Raised by the commits, on the worker's own thread, which alone reads it
  // while the worker runs (the driver sets it before the thread starts):
  // relaxed loads and stores suffice.
  std::atomic<int32_t> min_score{0};
  tuplelist* tl_head = nullptr;
  tuplelist* tl_tail = nullptr;
  MA* ma_head = nullptr;
  MA* ma_tail = nullptr;
  int32_t scan_pos = 0;
  int32_t subject_chunk = 0;
  int32_t query_chunk = 0;
  std::thread thread;
  std::clock_t clock_stamp = 0;
  // The processor clock is a system call; between its reads the scan and
  // align stages are told apart by the cheap monotonic clock (nanoseconds
  // spent in each since clock_stamp), and the processor time of the span
  // is shared out in those proportions.
  int64_t wall_stamp = 0;
  int64_t wall_scan = 0;
  int64_t wall_align = 0;
  // Tick sums and counters are 64-bit: a genome-sized run passes 2^32
  // seed hits, and 2^32 microseconds of processor time.
  uint64_t ticks_index = 0;
  uint64_t ticks_scan = 0;
  uint64_t ticks_align = 0;
  uint64_t ticks_post = 0;
  uint64_t keys_removed = 0;
  uint64_t single_hits = 0;
  uint64_t single_hit_tests = 0;
  uint64_t single_hit_extensions = 0;
  uint64_t aligns_tested = 0;
  uint64_t chains_built = 0;
  uint64_t aligns_detected = 0;
  uint64_t grouping_tests = 0;
  uint64_t aligns_postprocessed = 0;
  uint64_t aligns_linked = 0;
  uint64_t aligns_contained = 0;  // dropped by -u
  uint64_t aligns_rescored = 0;   // score changed by --rescore
  uint64_t aligns_not_best = 0;   // dropped by -B
  uint64_t aligns_trimmed = 0;    // -B one: kept in part
  uint64_t pieces_dropped = 0;    // -B one: pieces too short or below the thresholds
  uint64_t aligns_low_identity = 0;  // dropped by --min-identity
  uint64_t aligns_too_short = 0;     // dropped by --min-length
  int32_t win_size = 0;
  int64_t win_limit = 0;  // ends a pass at the subject file's size
  ma_queue Q{nullptr, nullptr};
  avl_tree T{};
  int32_t tri1[64] = {};
  int32_t tri2[64] = {};
  int32_t trimatch[64] = {};
  int32_t** tripairs = nullptr;  // 64 x 64 aligned trinucleotide pairs

  // Ranges this worker's scan of a long subject chunk may run in at once
  // (1: one scan); set by the driver before the worker starts.
  int32_t scan_ranges = 1;
  // Commit order of this strand's query chunks (null: this worker alone).
  CommitTurn* turn = nullptr;
  // Scan-private state of the scanners (diagonal tables etc.).
  void* scan_state = nullptr;
  // Index of the subject for searching the chunk by its seed hits, or null;
  // set by the driver before the worker starts.
  const SubjectIndex* subject_index = nullptr;
  // The key index this worker shares with the other strand's, or null (it
  // builds its own); set by the driver before the worker starts.
  SharedKeyIndex* shared_keys = nullptr;
  // Under -q, the warnings of the chunk being searched, written by the
  // driver in chunk order once the chunk is done (written by the commits,
  // on the worker's own thread; read after it is joined).
  std::vector<HeldWarning> held_warnings;
};
