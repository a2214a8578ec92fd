// The memory plan of a run: how much it may use (the budget), what the
// search will hold at its peak, and the choices that keep it within the
// budget: query chunks searched at once, ranges per scan, the strands at
// once or one after the other, the diagonal store, the subject index.
// Made twice: from the file sizes before reading (a bound that can stop a
// run that cannot fit before it reads), then from the letters read, before
// any index or search allocation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MemoryBudget {
  int64_t bytes = 0;
  bool given = false;          // --memory
  // RLIMIT_AS is finite: the plan counts address space (thread stacks,
  // allocator arenas), not only resident memory.
  bool address_space = false;
  // RLIMIT_DATA is finite: thread stacks (private writable mappings) count
  // beside what is resident.
  bool data = false;
  std::string source;          // what set it, for the messages
};

// Allocator arenas (the program's own included) where address space
// counts: each further one maps 64 MiB, and arenas made early (reading,
// masking) stay mapped, so threads share two.
constexpr int32_t kPlanArenas = 2;

// "16G", "1.5G", "800M", "4096K", "123" (bytes): K, M, G, T are powers of
// 1024, in either case, optionally followed by "B" or "iB". False when
// the text is none of these, is 0 or is beyond 2^62.
bool ParseMemorySize(const char* text, int64_t* bytes);

// Three quarters of the smallest of physical memory, RLIMIT_AS,
// RLIMIT_DATA and the cgroup's memory limit (v2 memory.max, or v1
// memory.limit_in_bytes).
MemoryBudget MachineBudget();
// The hard limit of this process (RLIMIT_AS, RLIMIT_DATA, the cgroup's),
// 0 when there is none: a given --memory above it is held to it.
int64_t ProcessMemoryLimit(bool* address_space, bool* data);

// What the plan reads from the inputs and the options.
struct PlanInput {
  int64_t letters[2] = {0, 0};  // query side, subject side
  int32_t chunks[2] = {0, 0};
  bool one_file = false;        // one letter buffer for both sides
  bool self_chunk = false;      // one file of one chunk
  bool quality[2] = {false, false};  // FASTQ qualities kept
  int64_t names = 0;            // bytes of chunk names and tables, both sides
  int64_t reading = 0;          // mapped beyond the letters while the files are read
  // Threads that may have run before the plan (reading, masking, the -g
  // estimate): the allocator arenas they made stay mapped.
  int32_t early_threads = 1;
  int32_t threads_asked = 0;    // -P, before the first bound lowered it (0: gp_threads)
  // The query chunks to search, in order (-S), and the longest subject
  // chunk (its ranges).
  std::vector<int32_t> query_sizes;
  int64_t longest_subject = 0;
  bool letters_known = false;   // false: stage 1, letters estimated from sizes
  // The subject index (index/subject's estimate, while built and held):
  // of the whole subject, and of its longest chunk alone, the smallest
  // slice. Filled only when PlanWantsSubjectIndex.
  int64_t subject_index = 0;
  int64_t subject_slice_floor = 0;
};

struct MemoryPlan {
  // Choices.
  int32_t threads = 1;          // -P
  int32_t pairs = 1;            // query chunks searched at once
  int32_t per_pair = 4;         // threads a pair of strand scanners stands for
  int32_t ranges = 1;           // ranges at once per scan, at most
  bool inline_strands = false;  // strands one after the other
  bool compact_store = false;   // the diagonal store that holds only recent slots
  bool subject_index = false;   // query chunks may be searched by their hits
  int64_t slice_bytes = 0;      // its slices at most (0: one index of the whole subject)
  // Expected peaks, bytes.
  int64_t peak = 0;             // resident
  int64_t address_space = 0;    // mapped, stacks and arenas included
  int64_t counted = 0;          // the one held against the budget
  int64_t smallest = 0;         // the same for the smallest plan
  // Where the peak goes.
  int64_t sequences = 0, key_index = 0, diagonals = 0, subject_bytes = 0, per_thread = 0,
          alignments = 0;
  bool fits = true;
  std::vector<std::string> given_up;  // in the order they were given up
};

// Stage 2 (or stage 1 with letters_known false): the plan for the run
// parameters in force (seeds, strands, -P, -R, hit path) within `budget`.
MemoryPlan PlanMemory(const PlanInput& in, const MemoryBudget& budget);

// True when the run would index the subject for its short query chunks,
// memory aside.
bool PlanWantsSubjectIndex(const PlanInput& in);
// Query chunks short beside the subject, which may be searched by their
// hits once the subject is indexed.
bool PlanStreamCandidate(int64_t query_chunk, int64_t subject_letters);

// Bytes of the key index of one query chunk of `letters` for `seeds`
// seeds of the given weights, the build's own peak included: for the seed
// choice, which must know whether a set fits before it takes it.
int64_t PlanKeyIndexBytes(const int32_t* weight, int32_t seeds, int64_t letters);
// True when the smallest plan with seeds of these weights fits the run's
// budget (valid once the files are read).
bool PlanSeedsFit(const int32_t* weight, int32_t seeds);

// The run's budget and plan: set by the driver before the first worker.
extern MemoryBudget gv_budget;
extern MemoryPlan gv_plan;
extern PlanInput gv_plan_input;

// "* Error : this run needs at least N MiB (the budget is M MiB): <why> \n",
// exit 1, every -o file left as it was.
[[noreturn]] void FailBudget(const MemoryPlan& plan, const MemoryBudget& budget);
// The one warning of what the plan gave up, when it gave up anything.
void WarnPlan(const MemoryPlan& plan, const MemoryBudget& budget);
// The plan as one JSON object and a newline.
std::string PlanJson(const MemoryPlan& plan, const MemoryBudget& budget, const PlanInput& in);
