#include "index/subject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "core/budget.h"
#include "core/fail.h"
#include "index/keylist.h"
#include "index/seeds.h"

SubjectIndex* gv_subject_index = nullptr;
size_t gv_subject_index_bytes = 0;

namespace {

// Calls visit(key, start) for every indexed window of seed s, in position order.
template <class Visit>
void for_each_window(const SeqData& sub, int s, const std::vector<uint64_t>& excluded,
                     const Visit& visit) {
  const int32_t span = gp_seed_span[s];
  if (span <= 0) return;  // no key: the scanners mark no hit for such a seed
  for (int32_t j = 0; j < sub.nbchunks; ++j) {
    const uint8_t* x = sub.data + sub.chunkstart[j];
    const SeedMask mask = SeedMaskOf(x);
    const int32_t starts = sub.chunksize[j] - span + 1;
    for (int32_t p = 0; p < starts; ++p) {
      uint32_t key;
      if (seed_key(s, x + p, &key) && !mask.any(p, span) && !key_excluded(excluded, key))
        visit(key, (uint32_t)(sub.chunkstart[j] + p));
    }
  }
}

// A counting sort: keys counted in one pass, positions stored in a second.
void build_seed(const SeqData& sub, int s, SubjectSeedIndex* out) {
  const size_t N = (size_t)1 << gp_seed_weight[s];
  try {
    out->excluded = ExcludedKeyBits(s);
  } catch (const std::bad_alloc&) {
    fail_allocation("subject_excluded", "BuildSubjectIndex()");
  }
  uint32_t* first = static_cast<uint32_t*>(
      xcalloc(N + 1, sizeof(uint32_t), "subject_first", "BuildSubjectIndex()"));
  for_each_window(sub, s, out->excluded, [first](uint32_t key, uint32_t) { ++first[key + 1]; });
  for (size_t k = 0; k < N; ++k) first[k + 1] += first[k];
  uint32_t* pos = static_cast<uint32_t*>(
      xmalloc(((size_t)first[N] + 1) * sizeof(uint32_t), "subject_pos", "BuildSubjectIndex()"));
  // first[k] serves as the write cursor of key k, then moves back one key.
  for_each_window(sub, s, out->excluded,
                  [first, pos](uint32_t key, uint32_t at) { pos[first[key]++] = at; });
  std::memmove(first + 1, first, N * sizeof(uint32_t));
  first[0] = 0;
  out->first = first;
  out->pos = pos;
}

}  // namespace

bool SubjectIndexFits(const SeqData& subject) { return subject.size <= (int64_t)UINT32_MAX; }

SubjectIndex* BuildSubjectIndex(const SeqData& subject) {
  SubjectIndex* index = new (std::nothrow) SubjectIndex();
  if (!index) fail_allocation("subject_index", "BuildSubjectIndex()");
  index->seeds = gp_seed_count;
  index->total = subject.size;
  try {
    // The seeds' arrays are independent: up to -P threads build them,
    // seed s on thread s modulo their number.
    const int32_t n = std::max(1, std::min(gp_seed_count, gp_threads));
    auto build_share = [&](int32_t k) {
      for (int32_t s = k; s < gp_seed_count; s += n) build_seed(subject, s, &index->seed[s]);
    };
    std::vector<std::thread> threads;
    for (int32_t k = 1; k < n; ++k) threads.push_back(BudgetThread(build_share, k));
    build_share(0);
    for (std::thread& t : threads) BudgetJoin(t);
  } catch (const std::system_error&) {
    fail_thread();
  }
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    const size_t N = (size_t)1 << gp_seed_weight[s];
    const SubjectSeedIndex& x = index->seed[s];
    index->bytes += x.excluded.size() * sizeof(uint64_t) + (N + 1) * sizeof(uint32_t) +
                    ((size_t)x.first[N] + 1) * sizeof(uint32_t);
  }
  return index;
}

void FreeSubjectIndex(SubjectIndex* index) {
  if (!index) return;
  for (int32_t s = 0; s < index->seeds; ++s) {
    std::free(index->seed[s].first);
    std::free(index->seed[s].pos);
  }
  delete index;
}
