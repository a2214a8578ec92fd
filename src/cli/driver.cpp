#include "cli/driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "align/traceback.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/summary.h"
#include "core/budget.h"
#include "core/fail.h"
#include "core/outfile.h"
#include "core/params.h"
#include "core/progress.h"
#include "core/rundata.h"
#include "group/regroup.h"
#include "hits/handover.h"
#include "hits/scan.h"
#include "index/autoseeds.h"
#include "index/mirror.h"
#include "index/seeds.h"
#include "index/subject.h"
#include "report/best.h"
#include "report/comparison.h"
#include "report/onetoone.h"
#include "report/output.h"
#include "report/sam.h"
#include "report/sort.h"
#include "report/thresholds.h"
#include "report/unique.h"
#include "seq/fasta.h"
#include "seq/insize.h"
#include "seq/prepare.h"
#include "seq/tandem.h"
#include "stats/gapped.h"
#include "stats/gumbel.h"
#include "stats/sensitivity.h"

static int32_t chunk_next = 0;
static int32_t chunk_end = 0;

void InitFeature(Feature** slot) {
  Feature* f = new (std::nothrow) Feature();
  if (!f) fail_allocation("feature", "InitFeature()");
  f->dots_printed = 1;
  initialise_aligment(4194304, f);
  f->MAcount = static_cast<int64_t*>(xcalloc(32, sizeof(int64_t), "f->MAcount", "CreateCountMA()"));
  f->tripairs = int_directtable(64, 64);
  *slot = f;
}

// The strand's alignments once its search is over: regrouped, filtered
// and sorted.
static void finish_strand(Feature* ctx) {
  const SeqData& s2 = gv_seq[1];
  ProgressStep(1);
  if (ctx->ma_head) regroup_MA_list(ctx);
  ProgressStep(2);
  ProgressStep(3);
  if (ctx->ma_head) filter_MA_list(ctx, ctx->query, s2.data, s2.chunkstart);
  if (gp_unique && ctx->ma_head)
    ctx->aligns_contained += cull_contained_MA(ctx, ctx->query, s2.data, s2.chunkstart);
  if ((gp_min_identity > 0 || gp_min_length > 0) && ctx->ma_head) filter_identity_length_MA(ctx);
  ProgressStep(4);
  ProgressStep(5);
  if (ctx->ma_head) sort_strand_MA(ctx);
  ProgressStep(6);
  const std::clock_t t = std::clock();
  ctx->ticks_post += (uint64_t)(t - ctx->clock_stamp);
  ctx->clock_stamp = t;
}

void StrandWorker(Feature* ctx) {
  const SeqData& s1 = gv_seq[0];
  const SeqData& s2 = gv_seq[1];
  if (!gp_self_chunk) {
    Assemble(ctx->query, ctx->query_length, s2.data, s2.size, s2.nbchunks, s2.chunkname,
             s2.chunksize, s2.chunkstart, ctx);
  } else if (ctx->strand == 1) {
    AssembleSelfReverse(ctx->query, s1.data + s1.chunkstart[ctx->query_chunk], ctx->query_length,
                        ctx);
  } else {
    AssembleSelfForward(ctx->query, ctx->query_length, ctx);
  }
  finish_strand(ctx);
}

static void start_worker(void (*work)(Feature*), Feature* ctx) {
  try {
    ctx->thread = BudgetThread(work, ctx);
  } catch (const std::system_error&) {
    fail_thread();
  }
}

static void prepare_context(Feature* ctx, const uint8_t* query, int32_t len, int32_t strand,
                            int32_t chunk, int32_t threshold, const SubjectIndex* index) {
  ctx->ma_head = nullptr;
  ctx->ma_tail = nullptr;
  ctx->scan_pos = 0;
  ctx->subject_chunk = 0;
  ctx->diag_offset = 0;
  ctx->dots_printed = 0;
  ctx->min_score.store(threshold, std::memory_order_relaxed);
  ctx->query = query;
  ctx->query_length = len;
  ctx->strand = strand;
  ctx->query_chunk = chunk;
  ctx->subject_index = index;
}

static std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// Query chunks much shorter than the subject may be searched by their seed
// hits (the cost rule of hits/stream decides per chunk and strand), which
// needs the subject index; the memory plan decides whether it is built
// (cli/plan). It is built when the first of them is claimed, after the
// longer chunks before it, so that it adds nothing to their memory when a
// single pair searches the chunks.
static bool stream_candidate(int32_t len) { return PlanStreamCandidate(len, gv_seq[1].size); }

// The most one slice of the subject index may take: what the memory plan
// left for it (or the test switch gave).
static int64_t slice_bytes() { return gp_subject_slice; }

namespace {

// What a query chunk takes from one slice of the subject index to the
// next, per strand: its scan's uncommitted batches and its worker's state.
struct ChunkCarry {
  ScanCarry scan[2];
  MA* head[2] = {nullptr, nullptr};
  MA* tail[2] = {nullptr, nullptr};
  int32_t min_score[2] = {0, 0};
  int32_t dots[2] = {0, 0};
  std::vector<HeldWarning> held[2];
  int64_t bytes = 0;  // what its alignments hold on the heap
};

// Query chunks run on several context pairs at once: each pair takes the
// next chunk from the shared counter, and the chunk lists meet the global
// list in chunk order once every pair is done.
struct ChunkPlan {
  std::vector<Feature*> contexts;  // pair k: [2k] forward, [2k + 1] reverse
  std::vector<MA*> heads, tails;   // the merged list of each chunk
  std::mutex claim_lock;
  CommitTurn turn[2];              // per strand
  std::vector<int32_t> after;      // the chunk searched after each one
  bool inline_strands = false;     // one thread: the strands one after the other
  bool index_subject = false;      // build the subject index at the first candidate
  bool mirror = false;             // both strands may read one key index
  // Under -q the warnings of the chunks are written in chunk order, so that
  // which copy of a repeated one is written does not depend on the schedule.
  std::mutex release_lock;
  std::vector<std::vector<HeldWarning>> held;  // per chunk, until written
  std::vector<char> finished;                  // per chunk
  int32_t released = 0;                        // chunks before it are written
  // The subject index in slices: every query chunk searches the slices in
  // turn, [slice_first, slice_end) being the subject chunks of the current.
  bool sliced = false;
  int32_t slice = 0;  // its number
  bool last_slice = true;
  int32_t slice_first = 0, slice_end = 0;
  const SubjectIndex* slice_index = nullptr;
  std::vector<ChunkCarry> carry;  // per query chunk
  // The alignments the chunks carry to the next slice, in bytes, and what
  // the memory plan left for them. Relaxed: the sum is only compared, and
  // it only grows, so whether it passes the allowance does not depend on
  // the order the chunks add to it.
  std::atomic<int64_t> carried{0};
  int64_t carry_allowance = INT64_MAX;
};
ChunkPlan* plan = nullptr;

// Chunk c is done (searched or skipped): writes its warnings, forward
// strand first, and those of the chunks after it that were waiting for it.
void finish_chunk(int32_t c, std::initializer_list<std::vector<HeldWarning>*> warnings) {
  std::lock_guard<std::mutex> guard(plan->release_lock);
  std::vector<HeldWarning>& held = plan->held[c];
  for (std::vector<HeldWarning>* list : warnings) {
    for (HeldWarning& w : *list) held.push_back(std::move(w));
    list->clear();
  }
  plan->finished[c] = 1;
  for (int32_t& r = plan->released; r < chunk_end && plan->finished[r]; ++r) {
    for (const HeldWarning& w : plan->held[r]) write_warning(w);
    std::vector<HeldWarning>().swap(plan->held[r]);
  }
}

// The next chunk to search, or -1, with the subject index it may use.
// Chunks too short to index are refused here, under the lock, so their
// warnings come in chunk order; the index is built here too, so that the
// chunks that use it do not depend on how the pairs are scheduled.
int32_t claim_chunk(const SubjectIndex** index) {
  const SeqData& s1 = gv_seq[0];
  std::lock_guard<std::mutex> guard(plan->claim_lock);
  while (chunk_next < chunk_end) {
    const int32_t c = chunk_next++;
    if (s1.chunksize[c] >= gp_span_min && plan->sliced) {
      *index = plan->slice_index;
      return c;
    }
    // The first slice has said what it skips.
    if (plan->sliced && plan->slice > 0) continue;
    if (s1.chunksize[c] >= gp_span_min) {
      if (plan->index_subject && !gv_subject_index && stream_candidate(s1.chunksize[c])) {
        gv_subject_index = BuildSubjectIndex(gv_seq[1]);
        gv_subject_index_bytes = gv_subject_index->bytes;
      }
      *index = gv_subject_index;
      return c;
    }
    if (gp_nbs != 0)
      FatalArgumentError("selected query chunk ", quoted(gp_filename[0]).c_str(),
                         " is too small to be indexed, please change the seed with the -p ##-# "
                         "parameter",
                         (" (" + std::to_string(s1.chunksize[c]) + " letters, the shortest seed spans " +
                          std::to_string(gp_span_min) + ")")
                             .c_str());
    // Draft assemblies hold such contigs: one of them must not end a run
    // over many chunks.
    HeldWarning w =
        warning_text("query chunk " + quoted(s1.chunkname[c]) + " is too small to be indexed : skipped");
    if (gp_quiet) {
      std::vector<HeldWarning> one{std::move(w)};
      finish_chunk(c, {&one});
    } else {
      write_warning(w);
    }
  }
  return -1;
}

// One strand of a query chunk against the current slice of the subject;
// its alignments are finished after the last.
void slice_worker(Feature* ctx) {
  ScanCarry* carry = &plan->carry[ctx->query_chunk].scan[ctx->strand];
  carry->last = plan->last_slice;
  AssembleSlice(ctx->query, ctx->query_length, gv_seq[1], plan->slice_first, plan->slice_end, carry,
                ctx);
  if (plan->last_slice) finish_strand(ctx);
}

// Heap bytes of an alignment list: each record and tuple with the
// allocator's word, rounded to its 16 bytes.
int64_t list_bytes(const MA* ma) {
  constexpr int64_t record = (sizeof(MA) + 8 + 15) / 16 * 16, segment = (sizeof(tuple) + 8 + 15) / 16 * 16;
  int64_t bytes = 0;
  for (; ma; ma = ma->next) {
    bytes += record;
    for (const tuple* t = ma->tuples; t; t = t->next) bytes += segment;
  }
  return bytes;
}

// The alignments carried past a slice may not outgrow the plan: the run
// stops with the budget error rather than be killed.
void count_carry(ChunkCarry* k) {
  const int64_t bytes = list_bytes(k->head[0]) + list_bytes(k->head[1]);
  const int64_t total = plan->carried.fetch_add(bytes - k->bytes, std::memory_order_relaxed) + bytes - k->bytes;
  k->bytes = bytes;
  if (total <= plan->carry_allowance) return;
  MemoryPlan need = gv_plan;
  need.counted = gv_plan.counted - gv_plan.alignments + total;
  need.alignments = total;
  need.smallest = std::max(need.counted, gv_plan.smallest);
  FailBudget(need, gv_budget);
}

// The worker's state of chunk c between two slices.
void keep_carry(int32_t c, Feature* const (&ctx)[2]) {
  ChunkCarry& k = plan->carry[c];
  for (int32_t s = 0; s < 2; ++s) {
    k.head[s] = ctx[s]->ma_head;
    k.tail[s] = ctx[s]->ma_tail;
    ctx[s]->ma_head = ctx[s]->ma_tail = nullptr;
    k.min_score[s] = ctx[s]->min_score.load(std::memory_order_relaxed);
    k.dots[s] = ctx[s]->dots_printed;
    k.held[s] = std::move(ctx[s]->held_warnings);
    ctx[s]->held_warnings.clear();
  }
  count_carry(&k);
}

void take_carry(int32_t c, Feature* const (&ctx)[2]) {
  ChunkCarry& k = plan->carry[c];
  for (int32_t s = 0; s < 2; ++s) {
    ctx[s]->ma_head = k.head[s];
    ctx[s]->ma_tail = k.tail[s];
    ctx[s]->min_score.store(k.min_score[s], std::memory_order_relaxed);
    ctx[s]->dots_printed = k.dots[s];
    ctx[s]->held_warnings = std::move(k.held[s]);
    k.held[s].clear();
  }
}

}  // namespace

void ProcessChunks(int pair) {
  Feature* fwd = plan->contexts[2 * pair];
  Feature* rev = plan->contexts[2 * pair + 1];
  const SeqData& s1 = gv_seq[0];
  const SubjectIndex* index = nullptr;
  for (int32_t c; (c = claim_chunk(&index)) >= 0;) {
    const int32_t len = s1.chunksize[c];
    const int64_t start = s1.chunkstart[c];
    const double m = gp_nbs != 0 ? (double)len : (double)s1.size;
    const double n = (double)gv_seq[1].size;
    const int32_t thr = computeScoreThreshold(gp_k, gp_lambda, m, n, gp_expectation);

    if (gp_reverse != 1) prepare_context(fwd, s1.data + start, len, 0, c, thr, index);
    if (gp_reverse != 0) prepare_context(rev, gv_data_rev + start, len, 1, c, thr, index);
    // One index for both strands: half the index memory and build time.
    SharedKeyIndex* const shared =
        plan->mirror && MirrorKeysExact(s1.data + start, len) ? NewSharedKeyIndex(s1.data + start, len, 2)
                                                              : nullptr;
    fwd->shared_keys = rev->shared_keys = shared;
    Feature* const both[2] = {fwd, rev};
    if (plan->sliced && plan->slice > 0) take_carry(c, both);
    void (*const work)(Feature*) = plan->sliced ? slice_worker : StrandWorker;
    if (plan->inline_strands || gp_reverse != 2) {
      if (gp_reverse != 1) work(fwd);
      if (gp_reverse != 0) work(rev);
    } else {
      start_worker(work, rev);
      work(fwd);
      BudgetJoin(rev->thread);
    }
    DeleteSharedKeyIndex(shared);
    fwd->shared_keys = rev->shared_keys = nullptr;
    if (!plan->last_slice) {
      keep_carry(c, both);
      continue;
    }

    gv_chunk_thresholds[2 * (size_t)c] = fwd->min_score.load(std::memory_order_relaxed);
    gv_chunk_thresholds[2 * (size_t)c + 1] = rev->min_score.load(std::memory_order_relaxed);
    // A strand that was not searched contributes an empty list.
    if (gp_reverse == 0) rev->ma_head = rev->ma_tail = nullptr;
    if (gp_reverse == 1) fwd->ma_head = fwd->ma_tail = nullptr;
    MA* chunk_head = nullptr;
    MA* chunk_tail = nullptr;
    merge_strand_MA(fwd, rev, &chunk_head, &chunk_tail);
    fwd->ma_head = fwd->ma_tail = nullptr;
    rev->ma_head = rev->ma_tail = nullptr;
    if (gp_sort_mode >= 5) radix_sort_MA(&chunk_head, &chunk_tail, 1073741824u, 1);
    // -B query weighs a chunk's alignments among themselves only, in an
    // order of their own: once the chunk's list is whole it can be reduced
    // to what the end of the run would keep, so that the run holds no more.
    if (gp_best == kBestQuery) {
      uint64_t dropped[2] = {0, 0};
      keep_best_MA(&chunk_head, &chunk_tail, kBestQuery, s1.nbchunks, s1.chunksize, gv_seq[1].nbchunks,
                   dropped);
      fwd->aligns_not_best += dropped[0];
      rev->aligns_not_best += dropped[1];
    }
    plan->heads[c] = chunk_head;
    plan->tails[c] = chunk_tail;
    if (gp_quiet) finish_chunk(c, {&fwd->held_warnings, &rev->held_warnings});
  }
}

// Counters and times of a helper pair, summed into the first pair's and
// cleared.
static void fold_counters(Feature* into, Feature* from) {
  uint64_t Feature::*const fields[] = {
      &Feature::ticks_index,  &Feature::ticks_scan,       &Feature::ticks_align,
      &Feature::ticks_post,   &Feature::keys_removed,     &Feature::single_hits,
      &Feature::single_hit_tests, &Feature::single_hit_extensions, &Feature::aligns_tested,
      &Feature::chains_built, &Feature::aligns_detected,  &Feature::grouping_tests,
      &Feature::aligns_postprocessed, &Feature::aligns_linked, &Feature::aligns_contained,
      &Feature::aligns_low_identity, &Feature::aligns_too_short, &Feature::aligns_rescored,
      &Feature::aligns_not_best};
  for (uint64_t Feature::*field : fields) {
    into->*field += from->*field;
    from->*field = 0;
  }
}

// The threads of the search: one scanner per strand and context pair, the
// chaining threads take the rest.  A pair per four threads leaves a
// chromosome-sized chunk about two chaining threads per scanner, which is
// what its chaining needs to keep pace; with one thread everything runs
// inline, strand after strand.  However many threads there are, only -P
// of them work at once (core/budget): a scanner or range waiting for
// chains, or a chaining thread without batches, gives its slot to another.
static void run_chunks() {
  const int32_t strands = gp_reverse == 2 ? 2 : 1;
  bool index_subject = gv_plan.subject_index;
  // Where one index of the whole subject would take more than the memory
  // plan allows, or pass 32-bit positions, it is built in slices of whole
  // subject chunks, one after another, every query chunk searching each.
  // Slices rather than batches of query chunks scanning the subject
  // together: 300 draft contigs (0.9 Mb) against 338 Mb with one 22-bit
  // seed took 1.3 s per strand from the index (plus 4 s to build it, once
  // per run) and 11 s per strand for one scan with all 300 indexed
  // together, and a scan costs that for every batch.
  std::vector<int32_t> slices{0, gv_seq[1].nbchunks};
  if (index_subject) slices = SubjectSlices(gv_seq[1], slice_bytes());
  const bool sliced = slices.size() > 2;
  // -c 1 reads, at every hand-over, the threshold that every earlier
  // chunk's commits left, which slices only give after their last:
  // such runs scan the subject instead (the plan knows).
  if (sliced && gp_hitcriterion == 1) index_subject = false;
  const int32_t pairs = gv_plan.pairs;
  const int32_t chaining = gp_threads == 1 ? 0 : std::max(0, gp_threads - pairs * strands);
  // With threads to spare beside the scanners, a long subject chunk is
  // scanned in ranges at once, the spare threads shared out among the
  // scanners.  Each range holds diagonal tables of its own while it runs:
  // all scanners together run at most -P ranges, so that memory follows
  // -P, and no more than the memory plan allows.  Shared out once, so
  // that no scanner waits for another's ranges.
  const int32_t scanners = pairs * strands;
  const int32_t spare = std::max(0, gp_threads - scanners);
  auto ranges_of = [&](int32_t scanner) {
    return std::min({8, gv_plan.ranges, 1 + spare / scanners + (scanner < spare % scanners ? 1 : 0)});
  };
  gp_scan_ranges = ranges_of(0);
  // The -O limit cannot be reached: no count passes 2147483647.
  const bool free_commits = sliced && index_subject && gp_nbO == 2147483647;
  plan = new ChunkPlan();
  plan->inline_strands = gp_threads == 1 || gv_plan.inline_strands;
  plan->sliced = sliced && index_subject;
  plan->index_subject = index_subject && !plan->sliced;
  if (plan->sliced) plan->carry.resize(gv_seq[0].nbchunks);
  if (plan->sliced && gv_budget.bytes > 0)
    plan->carry_allowance = gv_plan.alignments + std::max<int64_t>(0, gv_budget.bytes - gv_plan.counted);
  plan->mirror = gp_mirror_index != 0 && gp_reverse == 2 && all_seeds_palindromes();
  plan->heads.assign(gv_seq[0].nbchunks, nullptr);
  plan->tails.assign(gv_seq[0].nbchunks, nullptr);
  plan->held.assign(gv_seq[0].nbchunks, {});
  plan->finished.assign(gv_seq[0].nbchunks, 0);
  plan->released = chunk_next;
  // The turn skips the chunks too short to search.
  plan->after.assign(gv_seq[0].nbchunks + 1, chunk_end);
  int32_t searched = chunk_end;
  for (int32_t c = chunk_end - 1; c >= chunk_next; --c) {
    plan->after[c] = searched;
    if (gv_seq[0].chunksize[c] >= gp_span_min) searched = c;
  }
  for (CommitTurn& t : plan->turn) {
    t.chunk.store(searched, std::memory_order_relaxed);
    t.after = plan->after.data();
  }
  for (int32_t k = 0; k < pairs; ++k)
    for (int32_t s = 0; s < 2; ++s) {
      Feature* f = nullptr;
      if (k < 2)
        f = gv_contexts[2 * k + s];
      else
        InitFeature(&f);
      // One -O count per strand for the whole run, whichever pair searches
      // a chunk: the turns keep its users one at a time, in chunk order.
      // Where the limit cannot be reached no commit waits for an earlier
      // chunk: in slices it would hold every later chunk's logs until the
      // earlier ones had searched their last slice (a byte per chain, some
      // GB for a draft against a mammal genome). Each pair then counts on
      // its own, and the counts are summed at the end.
      if (free_commits && k > 0) {
        f->MAcount = static_cast<int64_t*>(xcalloc(32, sizeof(int64_t), "f->MAcount", "CreateCountMA()"));
        f->turn = nullptr;
      } else {
        f->MAcount = gv_contexts[s]->MAcount;
        f->turn = free_commits ? nullptr : &plan->turn[s];
      }
      f->scan_ranges = strands == 2 ? ranges_of(2 * k + s) : ranges_of(k);
      plan->contexts.push_back(f);
    }
  ChainPoolStart(chaining);
  auto search = [pairs] {
    std::vector<std::thread> helpers;
    for (int32_t k = 1; k < pairs; ++k) {
      try {
        helpers.push_back(BudgetThread(ProcessChunks, (int)k));
      } catch (const std::system_error&) {
        fail_thread();
      }
    }
    ProcessChunks(0);
    for (std::thread& t : helpers) BudgetJoin(t);
  };
  if (!plan->sliced) {
    search();
  } else {
    const int32_t first_chunk = chunk_next;
    for (size_t k = 0; k + 1 < slices.size(); ++k) {
      plan->slice = (int32_t)k;
      plan->last_slice = k + 2 == slices.size();
      plan->slice_first = slices[k];
      plan->slice_end = slices[k + 1];
      SubjectIndex* index = BuildSubjectIndex(gv_seq[1], slices[k], slices[k + 1]);
      gv_subject_index_bytes = std::max(gv_subject_index_bytes, index->bytes);
      gv_subject_index_slices += 1;
      plan->slice_index = index;
      chunk_next = first_chunk;
      search();
      plan->slice_index = nullptr;
      FreeSubjectIndex(index);
    }
  }
  ChainPoolStop();
  for (int32_t k = 1; k < pairs; ++k)
    for (int32_t s = 0; s < 2; ++s) {
      Feature* const f = plan->contexts[2 * k + s];
      fold_counters(gv_contexts[s], f);
      if (f->MAcount != gv_contexts[s]->MAcount)
        for (int32_t b = 0; b < 32; ++b) gv_contexts[s]->MAcount[b] += f->MAcount[b];
    }
  for (int32_t c = 0; c < gv_seq[0].nbchunks; ++c)
    MergeSort_MALists(&plan->heads[c], &plan->tails[c]);
}

static void read_files() {
  for (int i = 0; i < 2; ++i) {
    gv_seq[i].basecount = gv_basecount[i];
    gv_seq[i].tricount = gv_tricount[i];
  }
  auto read_into = [](const char* name, SeqData& s) {
    CreateData(name, &s.data, &s.size, &s.nbchunks, &s.chunkname, &s.chunksize, &s.chunkstart,
               s.basecount, s.tricount, &s.idlength, &s.quality);
  };
  if (gp_nbfiles == 2) {
    read_into(gp_filename[0], gv_seq[0]);
    read_into(gp_filename[1], gv_seq[1]);
  } else {
    read_into(gp_filename[0], gv_seq[1]);
    SeqData& a = gv_seq[0];
    const SeqData& b = gv_seq[1];
    a.data = b.data;
    a.size = b.size;
    a.nbchunks = b.nbchunks;
    a.chunkname = b.chunkname;
    a.idlength = b.idlength;
    a.quality = b.quality;
    a.chunksize = b.chunksize;
    a.chunkstart = b.chunkstart;
    std::memcpy(gv_basecount[0], gv_basecount[1], sizeof gv_basecount[0]);
    std::memcpy(gv_tricount[0], gv_tricount[1], sizeof gv_tricount[0]);
  }
}

static void chaining_tolerances() {
  if (gv_auto_seeds.heavy)
    // The waiting time of the whole set: each seed alone waits longer.
    gp_rho = seed_set_waiting_time(gp_motif, gp_seed_count, 1.0 - gp_mutations_fraction,
                                   gp_mutations_fraction * AutoTransitionShare(),
                                   gp_indels_fraction, gp_alpha_fraction);
  else
    gp_rho = waiting_time_distrib_2(1.0 - gp_mutations_fraction, gp_seed_weight[0] / 2,
                                    gp_alpha_fraction);
  gp_delta = compute_delta(gp_indels_fraction, gp_rho, gp_alpha_fraction);
  gp_delta_rho = gp_delta + gp_rho + 1;
  initialise_deltashift();
}

// Letters that count in the search space: those a seed can key, over the
// whole file whatever -S selects, so that range runs choose the seeds of
// the one run; read after masking, whose letters seeds read as N.
static int64_t search_letters(const SeqData& s) {
  if (!gp_lowercase && !gp_mask_repeats)
    return s.basecount[0] + s.basecount[1] + s.basecount[2] + s.basecount[3];
  return IndexableLetters(s.data, s.size, SeedMaskOf(s.data));
}

// A stored set of -p auto within the memory plan.
static bool auto_set_fits(int32_t bits, int32_t count) {
  int32_t weight[KELP_MAX_SEEDS];
  std::fill_n(weight, count, bits);
  return PlanSeedsFit(weight, count);
}

// -p auto takes its seeds here; without it, a run of the default seeds far
// above the bound is told once what -p auto would save.
static void fit_seeds() {
  const AutoSeedChoice choice = ChooseAutoSeeds(search_letters(gv_seq[0]), search_letters(gv_seq[1]),
                                                gp_mutations, gp_indels, auto_set_fits);
  if (gp_seeds_auto) {
    gv_auto_seeds = choice;
    if (choice.heavy) {
      const std::string error = ParsePatternOption("-p", AutoSeedPatterns(choice).c_str());
      if (!error.empty()) fail_fatal(error.c_str());
      gp_seeds_auto = 1;  // the patterns just taken cleared it
    }
    return;
  }
  if (choice.heavy && choice.space > kAutoWarnFactor * kAutoSpaceBound && DefaultSeedTable()) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "search space of %.2g letter pairs: -p auto would cut the chance seed hits "
                  "from %.2g to %.2g per strand (%.0f times fewer)",
                  choice.space, choice.chance_default, choice.chance,
                  choice.chance_default / choice.chance);
    warning(text);
  }
}

// Each file is masked with its own base frequencies and the ungapped
// lambda of the matrix in force; one file is masked once. Returns the
// mask of the first file, whose reverse the reverse strand seeds with.
static const uint64_t* mask_repeats() {
  const double lambda = computeLambda(gp_pair_probabilities);
  const uint64_t* first = nullptr;
  for (int f = 0; f < gp_nbfiles; ++f) {
    const SeqData& s = gv_seq[gp_nbfiles == 1 ? 1 : f];
    const TandemModel model = MakeTandemModel(gp_substitution, lambda, gp_composition[f]);
    const uint64_t* bits = MaskBits(s, model, gp_threads, &gv_repeat_masked[f]);
    AddSeedMask(s.data, s.size, bits);
    if (f == 0) first = bits;
  }
  if (gp_nbfiles == 1) gv_repeat_masked[1] = gv_repeat_masked[0];
  return first;
}

// 10. Chunk selection.
static int32_t threads_asked = 0;  // -P, before the first bound

static void select_chunks() {
  if (gp_nbs != 0 || gp_nbs_first != 0) {
    const int32_t first = gp_nbs != 0 ? gp_nbs : gp_nbs_first;
    const int32_t last = gp_nbs != 0 ? gp_nbs : gp_nbs_last;
    if (first > last || last > gv_seq[0].nbchunks)
      FatalArgumentError("selected fastachunk does not exist in", quoted(gp_filename[0]).c_str(),
                         " file , please check your -S parameter",
                         (" (chunks 1 to " + std::to_string(gv_seq[0].nbchunks) + ")").c_str());
    chunk_next = first - 1;
    chunk_end = last;
    // The subject side of -B both weighs every query chunk's alignments,
    // which a range run does not see.
    if (gp_best == 2 && gp_nbs_first != 0)
      warning("-B both keeps one placement per subject region among the selected chunks only : "
              "range runs do not add up to one run over every chunk");
    if (gp_best == kBestOne && gp_nbs_first != 0)
      warning("-B one keeps each subject letter in one alignment among the selected chunks only : "
              "range runs do not add up to one run over every chunk");
    if (gp_display == 12 && gp_nbs_first != 0)
      warning("-d 12 sums up the alignments of the selected chunks only : "
              "range runs do not add up to one run over every chunk");
    // So does the net, which gives each subject letter to one chain.
    if (gp_net && gp_nbs_first != 0)
      warning("--net keeps the best chain of each subject region among the selected chunks only : "
              "range runs do not add up to one run over every chunk");
  } else {
    chunk_next = 0;
    chunk_end = gv_seq[0].nbchunks;
    if (!gp_plan)
      warning("the -S 0 parameter enumerates all the first file chunks, indexing one at a time : "
              "it can be slow !!");
  }
}

// The budget: --memory as given, held in a run to the limits this process
// runs under (beyond them it would be killed or fail an allocation); or
// the machine's. --plan takes --memory as given, for another machine.
static void set_budget() {
  if (gp_memory > 0) {
    gv_budget.bytes = gp_memory;
    gv_budget.given = true;
    gv_budget.source = "--memory";
    bool address_space = false, data = false;
    const int64_t limit = gp_plan ? 0 : ProcessMemoryLimit(&address_space, &data);
    gv_budget.address_space = address_space;
    gv_budget.data = data;
    if (limit > 0 && limit < gp_memory) {
      gv_budget.bytes = limit;
      gv_budget.source = "the process's memory limit";
      warning(("--memory is above the memory limit of this process (" + std::to_string(limit >> 20) +
               " MiB) : the limit is the budget")
                  .c_str());
    }
  } else {
    gv_budget = MachineBudget();
  }
  // Each allocator arena maps 64 MiB: where address space counts, two
  // arenas shared by the threads rather than one per thread.
  if (gv_budget.address_space) mallopt(M_ARENA_MAX, kPlanArenas);
}

// The letters the files will give, from their sizes (stage 1).
static PlanInput sizes_before_reading() {
  PlanInput in;
  for (int32_t f = 0; f < gp_nbfiles; ++f) {
    in.letters[f] = EstimateLetters(gp_filename[f]);
    in.reading = std::max(in.reading, ReadingExtraBytes(gp_filename[f], in.letters[f]));
  }
  if (gp_nbfiles == 1) {
    in.letters[1] = in.letters[0];
    in.one_file = true;
  }
  return in;
}

// What was read, and the chunks to search (stage 2); with `subject`, the
// subject index's bytes too (the seeds must be known).
static PlanInput sizes_read(bool subject) {
  PlanInput in;
  in.letters_known = true;
  in.early_threads = gp_threads;
  in.threads_asked = threads_asked;
  in.one_file = gp_nbfiles == 1;
  in.self_chunk = gp_self_chunk != 0;
  for (int f = 0; f < 2; ++f) {
    const SeqData& s = gv_seq[f];
    in.letters[f] = s.size;
    in.chunks[f] = s.nbchunks;
    in.quality[f] = s.quality != nullptr;
    if (f < gp_nbfiles) in.reading = std::max(in.reading, ReadingExtraBytes(gp_filename[f], s.size));
    if (f == 1 || !in.one_file)
      for (int32_t c = 0; c < s.nbchunks; ++c)
        in.names += 24 + (int64_t)(s.chunkname && s.chunkname[c] ? std::strlen(s.chunkname[c]) + 1 : 0);
  }
  // The chunks -S selects (a selection beyond the file is refused later).
  const int32_t n = gv_seq[0].nbchunks;
  const int32_t first = gp_nbs != 0 ? gp_nbs : gp_nbs_first != 0 ? gp_nbs_first : 1;
  const int32_t last = gp_nbs != 0 ? gp_nbs : gp_nbs_first != 0 ? gp_nbs_last : n;
  for (int32_t c = first - 1; c < std::min(last, n); ++c) in.query_sizes.push_back(gv_seq[0].chunksize[c]);
  int32_t longest = 0;
  for (int32_t c = 0; c < gv_seq[1].nbchunks; ++c)
    if (gv_seq[1].chunksize[c] > gv_seq[1].chunksize[longest]) longest = c;
  if (gv_seq[1].nbchunks > 0) in.longest_subject = gv_seq[1].chunksize[longest];
  if (subject && PlanWantsSubjectIndex(in)) {
    in.subject_index = (int64_t)SubjectSliceBytes(gv_seq[1], 0, gv_seq[1].nbchunks);
    in.subject_slice_floor = (int64_t)SubjectSliceBytes(gv_seq[1], longest, longest + 1);
  }
  return in;
}

// Takes the plan into the run parameters, before the first worker.
static void apply_plan(const MemoryPlan& p) {
  if (p.threads < gp_threads) {
    gp_threads = p.threads;
    BudgetSetSlots(gp_threads);
  }
  gp_diag_compact = p.compact_store && gp_diag_store == 0;
  // The slices the plan chose, or none (past 32-bit positions aside) when
  // the whole index fits; the test switch's stay.
  if (gp_subject_slice == 0) gp_subject_slice = p.slice_bytes > 0 ? p.slice_bytes : INT64_MAX / 2;
}

int RunDriver() {
  BudgetStart(gp_threads);
  // A test switch for the cases that prove the subject index in small
  // slices gives the bytes of one index, or of none.
  if (const char* slice = std::getenv("KELP_SUBJECT_SLICE"))
    gp_subject_slice = std::max(1LL, std::atoll(slice));
  // A test switch rather than an option: it forces either search path, for
  // the cases that prove the two give the same bytes.
  if (const char* path = std::getenv("KELP_HIT_PATH"))
    gp_hit_path = std::strcmp(path, "scan") == 0 ? 1 : std::strcmp(path, "stream") == 0 ? 2 : 0;
  // Another, for the cases that prove a scan in tiny ranges gives the bytes
  // of one scan.
  if (const char* range = std::getenv("KELP_SCAN_RANGE"))
    gp_scan_range = (int32_t)std::clamp(std::atol(range), 64L, 1L << 30);
  // And one that gives each strand its own key index, for the cases that
  // prove the shared, mirrored one gives the same bytes.
  if (const char* mirror = std::getenv("KELP_MIRROR_INDEX")) gp_mirror_index = std::atoi(mirror) != 0;
  // And one more for the cases that prove both stores of diagonal slots
  // give the same bytes.
  if (const char* store = std::getenv("KELP_DIAG_STORE"))
    gp_diag_store = std::strcmp(store, "direct") == 0 ? 1 : std::strcmp(store, "compact") == 0 ? 2 : 0;
  // The first bound of the plan: a run whose letters alone cannot fit
  // stops before it reads them.
  set_budget();
  {
    const PlanInput sizes = sizes_before_reading();
    const MemoryPlan bound = PlanMemory(sizes, gv_budget);
    if (!bound.fits && !gp_plan) FailBudget(bound, gv_budget);
    // Reading, masking and the -g estimate start threads before the final
    // plan: no more than the letters leave room for.
    threads_asked = gp_threads;
    if (bound.fits && bound.threads < gp_threads) {
      gp_threads = bound.threads;
      BudgetSetSlots(gp_threads);
    }
    // --plan says so without reading what cannot fit.
    if (!bound.fits) {
      DropResultsFiles();
      std::fputs(PlanJson(bound, gv_budget, sizes).c_str(), stdout);
      exit_flushed(0);
    }
  }
  // 1, 2. Chaining tolerances and probing order; with -p auto once the
  // seeds are known, after the files are read and masked.
  if (!gp_seeds_auto) chaining_tolerances();
  // 3.
  read_files();
  gp_self_chunk = gp_nbfiles == 1 && gv_seq[0].nbchunks < 2;
  // For the seed choice, which may ask whether a seed set fits.
  gv_plan_input = sizes_read(false);
  if (gp_display == 11) check_reference_names(gv_seq[1], gp_filename[gp_nbfiles - 1]);
  if (gp_plan) {
    // Only what the plan needs: the seeds and tolerances (-p auto counts
    // the letters unmasked), the chunks selected.
    fit_seeds();
    if (gp_seeds_auto) chaining_tolerances();
    select_chunks();
    gv_plan_input = sizes_read(true);
    gv_plan = PlanMemory(gv_plan_input, gv_budget);
    DropResultsFiles();
    const std::string json = PlanJson(gv_plan, gv_budget, gv_plan_input);
    std::fputs(json.c_str(), stdout);
    exit_flushed(0);
  }
  // 4.
  gv_dots = ComputeDotsTable(gv_seq[0].nbchunks, gv_seq[0].chunksize);
  // 5.
  computeWordMutationProbabilities(gv_tricount);
  computeFrequencies(gv_basecount);
  computePairProbabilities();
  // 6.
  if (gp_user_matrix == 0 && AdjustMatrixToComposition() == 1)
    warning("substitution matrix was modified due to sequences composition bias");
  // 7.
  if (gp_lambda < 0 && gp_k < 0) {
    if (gp_gapped_stats) {
      computeGappedParameters();
    } else {
      gp_lambda = computeLambda(gp_pair_probabilities);
      gp_k = computeK(gp_pair_probabilities, gp_lambda);
    }
  } else if (gp_gapped_stats) {
    warning("lambda and K given with -L are used: -g is ignored");
  }
  const uint64_t* masked = gp_mask_repeats ? mask_repeats() : nullptr;
  fit_seeds();
  if (gp_seeds_auto) chaining_tolerances();
  // 10.
  select_chunks();
  // The final plan, from the letters read and masked, before any index
  // or search allocation.
  gv_plan_input = sizes_read(true);
  gv_plan = PlanMemory(gv_plan_input, gv_budget);
  if (!gv_plan.fits) FailBudget(gv_plan, gv_budget);
  WarnPlan(gv_plan, gv_budget);
  apply_plan(gv_plan);
  // 8.
  if (gp_reverse != 0)
    CreateDataReverseComplement(gv_seq[0].data, gv_seq[0].size, gv_seq[0].nbchunks,
                                gv_seq[0].chunksize, gv_seq[0].chunkstart, &gv_data_rev);
  if (masked && gp_reverse != 0)
    AddSeedMask(gv_data_rev, gv_seq[0].size, ReverseMaskBits(masked, gv_seq[0]));
  // 9.
  gv_time_spent = std::time(nullptr);
  // 11.
  for (Feature*& slot : gv_contexts) InitFeature(&slot);
  // 12.
  gv_chunk_thresholds.assign(2 * (size_t)gv_seq[0].nbchunks, 0);
  run_chunks();
  FreeSubjectIndex(gv_subject_index);
  gv_subject_index = nullptr;
  if (gp_best == kBestOne) {
    OneToOneCounts counts;
    keep_one_to_one_MA(&counts);
    for (int s = 0; s < 2; ++s) {
      gv_contexts[s]->aligns_not_best += counts.dropped[s];
      gv_contexts[s]->aligns_trimmed += counts.trimmed[s];
      gv_contexts[s]->pieces_dropped += counts.pieces_dropped[s];
    }
  } else if (gp_best == kBestBoth) {
    uint64_t dropped[2] = {0, 0};
    keep_best_MA(&gv_ma_head, &gv_ma_tail, gp_best, gv_seq[0].nbchunks, gv_seq[0].chunksize,
                 gv_seq[1].nbchunks, dropped);
    gv_contexts[0]->aligns_not_best += dropped[0];
    gv_contexts[1]->aligns_not_best += dropped[1];
  }
  // The comparison weighs the alignments as -B left them, then their
  // one-to-one part.
  if (gp_display == 12) prepare_comparison();
  // 13.
  if (gp_sort_mode == 4 || gp_sort_mode == 6 || gp_sort_mode == 8)
    radix_sort_MA(&gv_ma_head, &gv_ma_tail, 1073741824u, 1);
  // 14.
  display_results(gv_ma_head);
  FinishResults();
  // 15.
  gv_time_spent = std::time(nullptr) - gv_time_spent;
  // 16.
  if (!gp_quiet) {
    PrintParameters();
    PrintStatistics();
  }
  write_warning_counts();
  flush_all();
  return 0;
}
