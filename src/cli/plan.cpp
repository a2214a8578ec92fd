#include "cli/plan.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/fail.h"
#include "core/outfile.h"
#include "core/params.h"
#include "index/keylist.h"
#include "index/mirror.h"

MemoryBudget gv_budget;
MemoryPlan gv_plan;
PlanInput gv_plan_input;

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// The figures below come from peaks measured with /usr/bin/time and
// /proc/PID/status (bench/RESULTS.md, "Memory plan"); each is rounded up,
// so that the expected peak stays above the measured one.
constexpr int64_t kBase = 16 * kMiB;          // program, libraries, tables, four contexts
constexpr int64_t kPerThread = 6 * kMiB;      // a working thread: alignment buffer, arena pages
// A range's tuple pool and the chains waiting for a chaining thread (the
// scanner bounds them at 2^16), about in proportion to the query chunk's
// hits: ~20 MiB a range measured on the Klebsiella pair.
constexpr int64_t kPerRange = 28 * kMiB, kPerRangeLetter = 64;
// Chained on the scanner's own thread, the chains wait less.
constexpr int64_t kPerRangeInline = 8 * kMiB, kPerRangeInlineLetter = 16;
// A chunk searched by its hits: its keys and occurrences, and two buffers
// of the hits of a window (8 bytes each; a repeat fills them to the cap).
constexpr int64_t kStreamBuffers = 64 * kMiB;
constexpr int64_t kStreamHitsPerLetter = 64;
constexpr int64_t kArenaReserve = 64 * kMiB;  // address space of one allocator arena
constexpr int64_t kMapped = 16 * kMiB;
constexpr int64_t kDecoder = 64 * kMiB;       // an xz decoder's dictionary, at most        // mapped beyond what is resident: libraries, guard pages  // address space of one allocator arena
// Ranges of a scan: the scanner's own constants (hits/scan.cpp).
constexpr int32_t kMaxRanges = 4;
constexpr int64_t kRangeMin = int64_t(1) << 20;
constexpr int64_t kHandOver = 16384;

std::string mib(int64_t bytes) { return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB"; }

int64_t read_limit_file(const char* path) {
  std::ifstream f(path);
  std::string v;
  if (!(f >> v) || v == "max") return 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
  // cgroup v1 writes a huge page-aligned number for "no limit".
  if (end == v.c_str() || n == 0 || n >= (1ull << 62)) return 0;
  return (int64_t)n;
}

// The memory limit of this process's cgroup, 0 for none.
int64_t cgroup_limit() {
  std::ifstream f("/proc/self/cgroup");
  std::string line;
  int64_t best = 0;
  auto take = [&](int64_t v) {
    if (v > 0 && (best == 0 || v < best)) best = v;
  };
  while (std::getline(f, line)) {
    // v2: "0::/path"; v1: "N:memory:/path".
    const size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (controllers.empty()) {
      take(read_limit_file(("/sys/fs/cgroup" + path + "/memory.max").c_str()));
      if (path != "/") take(read_limit_file("/sys/fs/cgroup/memory.max"));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      take(read_limit_file(("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes").c_str()));
    }
  }
  return best;
}

int64_t rlimit_of(int resource) {
  struct rlimit r;
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  return (int64_t)std::min<rlim_t>(r.rlim_cur, rlim_t(1) << 62);
}

int64_t thread_stack() {
  pthread_attr_t a;
  size_t size = 8 * kMiB;
  if (pthread_getattr_default_np(&a) == 0) {
    pthread_attr_getstacksize(&a, &size);
    pthread_attr_destroy(&a);
  }
  return (int64_t)size;
}

int64_t slots_of(int64_t L) {
  const int64_t need = L + gp_rho + gp_delta + kHandOver + 5;
  uint64_t slots = 1;
  while ((int64_t)slots <= need) slots <<= 1;
  return (int64_t)slots;
}

// A range's compact diagonal store: 12 bytes an entry, its entries grown
// to the hits in flight over the last rho + two spans positions (about
// twice the chance hits on related genomes; twice that again measured on
// the Klebsiella pair), at most half the direct table's slots; half as
// much again while it grows (both tables held), and its spill records.
int64_t compact_bytes(int64_t L) {
  int32_t longest = 0;
  double hits = 0;
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    longest = std::max(longest, gp_seed_span[s]);
    hits += 2.0 * (double)L / std::ldexp(1.0, gp_seed_weight[s]);
  }
  const double window = (double)gp_rho + 2.0 * longest + 2.0;
  const int64_t want = (int64_t)std::min(std::ceil(32.0 * std::max(1.0, hits) * window), 4.0e18);
  int64_t entries = 4096;
  while (entries < want && entries < slots_of(L) / 2) entries <<= 1;
  return 12 * entries + 6 * entries;
}

// Bytes of a query chunk's key index, and of the build's own peak beside
// it (a partition of 8 bytes per window for each seed built at once, whose
// first 4 become the list), which is freed before the scan allocates its
// tables.
int64_t key_index_bytes(const int32_t* weight, int32_t seeds, int64_t L, int64_t* build,
                        int32_t builders) {
  int64_t bytes = 0;
  const int32_t group_bits = std::max<int32_t>(22, std::bit_width((uint64_t)std::max<int64_t>(L, 1)) - 1);
  for (int32_t s = 0; s < seeds; ++s) {
    const int32_t shift = weight[s] > group_bits ? weight[s] - group_bits : 0;
    const int64_t groups = int64_t(1) << (weight[s] - shift);
    bytes += 4 * (groups + 1) + groups / 8 + 4 * L + (shift > 8 ? 2 * L : shift > 0 ? L : 0);
  }
  *build = 4 * L * std::clamp(builders, 1, std::max(seeds, 1));
  return bytes;
}

bool subject_index_pays(const PlanInput& in) {
  if (in.self_chunk || gp_hit_path == 1) return false;
  // Its tables hold 2^weight offsets per seed: past 2^24 (64 MiB) they would
  // outweigh what the stream saves.
  for (int32_t s = 0; s < gp_seed_count; ++s)
    if (gp_seed_weight[s] > 24) return false;
  if (gp_hit_path == 2) return true;
  int64_t candidates = 0, letters = 0, short_letters = 0;
  for (int32_t len : in.query_sizes) {
    letters += len;
    if (PlanStreamCandidate(len, in.letters[1])) {
      candidates += 1;
      short_letters += len;
    }
  }
  return candidates >= 2 && candidates * in.letters[1] >= (int64_t(1) << 20) &&
         2 * short_letters >= letters;
}

// The choices of a run without a budget: a pair of strand scanners per four
// threads (per two when short chunks searched by their hits hold nearly
// all the letters), the spare threads as ranges of the scanners.
void first_choices(const PlanInput& in, MemoryPlan* p) {
  const int32_t strands = gp_reverse == 2 ? 2 : 1;
  const int32_t chunks = std::max<int32_t>(1, (int32_t)in.query_sizes.size());
  p->threads = gp_threads;
  p->subject_index = in.letters_known && subject_index_pays(in);
  int64_t letters = 0, short_letters = 0;
  for (int32_t len : in.query_sizes) {
    letters += len;
    if (PlanStreamCandidate(len, in.letters[1])) short_letters += len;
  }
  p->per_pair = p->subject_index && 10 * short_letters >= 9 * letters ? 2 : 4;
  p->pairs = gp_threads == 1 ? 1 : std::clamp(gp_threads / p->per_pair, 1, chunks);
  const int32_t scanners = p->pairs * strands;
  const int32_t spare = std::max(0, gp_threads - scanners);
  p->ranges = std::min(8, 1 + spare / scanners + (spare % scanners ? 1 : 0));
  // A scan takes no more ranges than its subject chunk gives (the
  // scanner's own rule; the test switch of tiny ranges aside).
  if (gp_hitcriterion == 1) p->ranges = 1;
  if (gp_scan_range == 0)
    p->ranges = (int32_t)std::clamp<int64_t>(std::min<int64_t>({p->ranges, kMaxRanges, in.longest_subject / kRangeMin}), 1, p->ranges);
  p->inline_strands = gp_threads == 1;
  // The compact store wherever scans can run at once (several threads):
  // each holds its own diagonal state, a few MiB in the compact store
  // against 8 bytes a query letter in the direct one, for a few per cent
  // more processor time.  One thread keeps the faster direct table.
  p->compact_store = gp_diag_store == 2 || (gp_diag_store == 0 && gp_threads > 1);
  // Slices past 32-bit positions, or as the test switch sets them; -c 1
  // reads every earlier chunk's commits at each hand-over, which slices
  // give only after their last: such runs scan.
  if (p->subject_index && gp_subject_slice > 0) p->slice_bytes = gp_subject_slice;
  if (p->subject_index && gp_hitcriterion == 1 &&
      (in.letters[1] > (int64_t)UINT32_MAX || (p->slice_bytes > 0 && in.subject_index > p->slice_bytes)))
    p->subject_index = false;
}

// Alignments held: those kept, a record and its segments, about one per
// hundred letters of the shorter side at most on the pairs measured. Where
// -B weighs a chunk's alignments once it has searched every slice of the
// subject index, they are all held until its last slice, however many the
// end keeps: an eighth of the budget is set aside for them (a draft against
// a soft-masked genome meets each repeat copy), and the run stops with the
// budget error when they pass what the plan left.
int64_t held_alignments(const PlanInput& in, const MemoryBudget& budget, const MemoryPlan& p) {
  const int64_t kept = 2 * std::min(in.letters[0], in.letters[1]);
  const bool sliced = p.subject_index && p.slice_bytes > 0 &&
                      in.subject_index > std::max(p.slice_bytes, in.subject_slice_floor);
  if (!sliced || gp_best == 0 || budget.bytes <= 0) return kept;
  return std::max(kept, budget.bytes / 8);
}

// The expected peaks of the choices in p.
void estimate(const PlanInput& in, const MemoryBudget& budget, MemoryPlan* p) {
  const int32_t strands = gp_reverse == 2 ? 2 : 1;
  // Fewer threads hold fewer chunks and ranges at once (the driver's rule).
  if (p->threads == 1) {
    p->pairs = p->ranges = 1;
    p->inline_strands = true;
  } else {
    p->pairs = std::max(1, std::min(p->pairs, p->threads / p->per_pair));
    const int32_t scanners = p->pairs * strands;
    const int32_t spare = std::max(0, p->threads - scanners);
    p->ranges = std::max(1, std::min(p->ranges, 1 + spare / scanners + (spare % scanners ? 1 : 0)));
  }
  const int64_t N1 = in.letters[0], N2 = in.letters[1];
  // Letters, the reverse strand, qualities, names, -R's bits.
  int64_t seq = (in.one_file ? 0 : N1) + N2 + (gp_reverse != 0 ? N1 : 0) + in.names;
  for (int f = 0; f < 2; ++f)
    if (in.quality[f] && !(in.one_file && f == 0)) seq += in.letters[f];
  if (gp_mask_repeats) seq += ((in.one_file ? 0 : N1) + N2 + (gp_reverse != 0 ? N1 : 0)) / 8;
  p->sequences = seq;

  // The longest chunks searched at once, one per pair.
  std::vector<int64_t> sizes(in.query_sizes.begin(), in.query_sizes.end());
  std::sort(sizes.begin(), sizes.end(), std::greater<int64_t>());
  if (sizes.size() > (size_t)p->pairs) sizes.resize((size_t)p->pairs);
  const int32_t ranges = p->ranges;
  const bool mirror = gp_mirror_index != 0 && strands == 2 && all_seeds_palindromes();
  const int32_t at_once = p->inline_strands ? 1 : strands;  // scanners of a pair at once
  const int32_t indexes = mirror || p->inline_strands ? 1 : strands;
  int64_t keys = 0, diag = 0;
  for (int64_t L : sizes) {
    int64_t build = 0;
    keys += indexes * key_index_bytes(gp_seed_weight, gp_seed_count, L, &build, ranges);
    const int64_t one = (p->compact_store ? compact_bytes(L) : 8 * slots_of(L)) +
                        (p->threads == 1 ? std::min(kPerRangeInline, kPerRangeInlineLetter * L)
                                         : std::min(kPerRange, kPerRangeLetter * L));
    // The build's partition is gone before the tables are made.
    diag += std::max(build, at_once * ranges * one);
    if (p->subject_index && PlanStreamCandidate(L, N2)) {
      int64_t hits = 0;
      for (int32_t s = 0; s < gp_seed_count; ++s)
        hits += L * std::max<int64_t>(kStreamHitsPerLetter, N2 >> std::min(gp_seed_weight[s], 62));
      keys += at_once * (16 * gp_seed_count * L + std::min(kStreamBuffers, 16 * hits));
    }
  }
  p->key_index = keys;
  p->diagonals = diag;
  p->subject_bytes = !p->subject_index ? 0
                     : p->slice_bytes > 0 ? std::min(in.subject_index, std::max(p->slice_bytes, in.subject_slice_floor))
                                          : in.subject_index;
  p->alignments = held_alignments(in, budget, *p);
  // A thread's buffers grow with the bands it meets: small on small inputs.
  p->per_thread = (int64_t)p->threads * std::min(kPerThread, 8 * (N1 + N2));
  p->peak = kBase + p->sequences + p->key_index + p->diagonals + p->subject_bytes + p->alignments +
            p->per_thread;
  // Threads alive at once: the scanners and their ranges, the chaining
  // threads; each maps a stack and may take an allocator arena.
  const int64_t chaining = std::max(0, p->threads - p->pairs * strands);
  const int64_t alive = p->threads == 1 ? 1 : (int64_t)p->pairs * at_once * ranges + chaining + 1;
  // The main thread allocates from the program's heap, not an arena.
  const int64_t made = std::max<int64_t>(alive, in.early_threads) - 1;
  const int64_t arenas = budget.address_space ? std::min<int64_t>(made, kPlanArenas - 1) : made;
  p->address_space = p->peak + kMapped + (alive - 1) * thread_stack() + arenas * kArenaReserve;
  // While a compressed file or a pipe is read, its letters grow by half at
  // a time (and an xz decoder holds its dictionary): the reading's own peak.
  p->address_space = std::max(p->address_space, kBase + kMapped + seq + in.reading);
  p->counted = budget.address_space ? p->address_space
              : budget.data      ? std::max(p->peak + (alive - 1) * thread_stack(), kBase + seq + in.reading)
                                 : p->peak;
}

}  // namespace

bool ParseMemorySize(const char* text, int64_t* bytes) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || errno == ERANGE || !(v > 0)) return false;
  double unit = 1;
  switch (*end) {
    case 'k': case 'K': unit = 1024.0; ++end; break;
    case 'm': case 'M': unit = 1048576.0; ++end; break;
    case 'g': case 'G': unit = 1073741824.0; ++end; break;
    case 't': case 'T': unit = 1099511627776.0; ++end; break;
    default: break;
  }
  if (unit > 1 && *end == 'i') {
    ++end;
    if (*end != 'B') return false;
  }
  if (*end == 'B') ++end;
  if (*end != '\0') return false;
  const double b = std::floor(v * unit);
  if (b < 1 || b > 4.6e18) return false;
  *bytes = (int64_t)b;
  return true;
}

int64_t ProcessMemoryLimit(bool* address_space, bool* data_limit) {
  const int64_t as = rlimit_of(RLIMIT_AS), data = rlimit_of(RLIMIT_DATA), cg = cgroup_limit();
  int64_t best = 0;
  for (int64_t v : {as, data, cg})
    if (v > 0 && (best == 0 || v < best)) best = v;
  if (address_space) *address_space = as > 0;
  if (data_limit) *data_limit = data > 0;
  return best;
}

MemoryBudget MachineBudget() {
  MemoryBudget b;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  int64_t best = pages > 0 && page > 0 ? (int64_t)pages * page : 0;
  b.source = "physical memory";
  const struct {
    int64_t v;
    const char* name;
  } limits[] = {{rlimit_of(RLIMIT_AS), "RLIMIT_AS"},
                {rlimit_of(RLIMIT_DATA), "RLIMIT_DATA"},
                {cgroup_limit(), "cgroup memory limit"}};
  for (const auto& l : limits)
    if (l.v > 0 && (best == 0 || l.v < best)) {
      best = l.v;
      b.source = l.name;
    }
  b.address_space = rlimit_of(RLIMIT_AS) > 0;
  b.data = rlimit_of(RLIMIT_DATA) > 0;
  b.bytes = best / 4 * 3;
  return b;
}

bool PlanWantsSubjectIndex(const PlanInput& in) { return in.letters_known && subject_index_pays(in); }

bool PlanStreamCandidate(int64_t query_chunk, int64_t subject_letters) {
  return gp_hit_path == 2 || 4 * query_chunk <= subject_letters;
}

int64_t PlanKeyIndexBytes(const int32_t* weight, int32_t seeds, int64_t letters) {
  int64_t build = 0;
  const int64_t bytes = key_index_bytes(weight, seeds, letters, &build, 1);
  return bytes + build;
}

bool PlanSeedsFit(const int32_t* weight, int32_t seeds) {
  if (gv_budget.bytes <= 0) return true;
  int32_t saved_weight[KELP_MAX_SEEDS];
  const int32_t saved_count = gp_seed_count;
  std::copy(gp_seed_weight, gp_seed_weight + KELP_MAX_SEEDS, saved_weight);
  gp_seed_count = std::min<int32_t>(seeds, KELP_MAX_SEEDS);
  std::copy(weight, weight + gp_seed_count, gp_seed_weight);
  const MemoryPlan p = PlanMemory(gv_plan_input, gv_budget);
  gp_seed_count = saved_count;
  std::copy(saved_weight, saved_weight + KELP_MAX_SEEDS, gp_seed_weight);
  return p.fits;
}

namespace {

// What p gave up beside the first choices, in the order of the levers.
void name_given_up(const PlanInput& in, const MemoryPlan& first, MemoryPlan* p) {
  const int32_t asked = std::max(first.threads, in.threads_asked);
  p->given_up.clear();
  if (p->ranges < first.ranges)
    p->given_up.push_back(std::to_string(p->ranges) + (p->ranges == 1 ? " range" : " ranges") +
                          " per scan instead of " + std::to_string(first.ranges));
  if (p->pairs < first.pairs)
    p->given_up.push_back(std::to_string(p->pairs) + " query " + (p->pairs == 1 ? "chunk" : "chunks") +
                          " at once instead of " + std::to_string(first.pairs));
  if (p->inline_strands && !first.inline_strands) p->given_up.push_back("the strands one after the other");
  if (p->subject_index && p->slice_bytes > 0 && first.slice_bytes == 0)
    p->given_up.push_back("the subject index in slices of at most " + mib(p->subject_bytes));
  if (p->compact_store && !first.compact_store) p->given_up.push_back("the compact diagonal store (slower)");
  if (first.subject_index && !p->subject_index)
    p->given_up.push_back("no subject index (short chunks scanned, slower)");
  if (p->threads < asked)
    p->given_up.push_back(std::to_string(p->threads) + (p->threads == 1 ? " thread" : " threads") +
                          " instead of " + std::to_string(asked));
}

}  // namespace

MemoryPlan PlanMemory(const PlanInput& in, const MemoryBudget& budget) {
  MemoryPlan p;
  first_choices(in, &p);
  estimate(in, budget, &p);
  const MemoryPlan first = p;
  auto over = [&](const MemoryPlan& q) { return budget.bytes > 0 && q.counted > budget.bytes; };
  // Slices of the subject index, held one at a time, take what the rest
  // of the plan leaves.
  auto refit = [&](MemoryPlan* q) {
    estimate(in, budget, q);
    if (!q->subject_index || q->slice_bytes == 0 || gp_subject_slice > 0) return;
    q->slice_bytes = std::max<int64_t>(budget.bytes - (q->counted - q->subject_bytes), in.subject_slice_floor);
    estimate(in, budget, q);
  };
  // Levers, cheapest first: ranges and query chunks at once cost wall time
  // only; the strands one after the other more of it; slices of the
  // subject index a search of each slice per query chunk; the compact
  // diagonal store processor time (about an eighth more on a bacterial
  // pair); without the subject index short chunks are scanned, which
  // costs most; fewer threads, last, save their stacks and arenas where
  // address space counts.
  while (over(p) && p.ranges > 1) {
    p.ranges -= 1;
    estimate(in, budget, &p);
  }
  while (over(p) && p.pairs > 1) {
    p.pairs -= 1;
    estimate(in, budget, &p);
  }
  if (over(p) && !p.inline_strands && gp_reverse == 2) {
    p.inline_strands = true;
    estimate(in, budget, &p);
  }
  if (over(p) && p.subject_index && p.slice_bytes == 0 && gp_hitcriterion != 1) {
    MemoryPlan q = p;
    q.slice_bytes = 1;
    refit(&q);
    if (q.counted < p.counted) p = q;
  }
  if (over(p) && !p.compact_store && gp_diag_store == 0) {
    MemoryPlan q = p;
    q.compact_store = true;
    estimate(in, budget, &q);
    if (q.counted < p.counted) p = q;
  }
  if (over(p) && p.subject_index) {
    p.subject_index = false;
    estimate(in, budget, &p);
  }
  while (over(p) && p.threads > 1) {
    p.threads -= 1;
    estimate(in, budget, &p);
  }
  if (!over(p)) {
    // Take back, dearest first, what a later lever made unneeded: the
    // ranges given up before the slices, say, that saved little.
    auto keep_if_fits = [&](MemoryPlan q) {
      refit(&q);
      if (over(q)) return false;
      p = q;
      return true;
    };
    for (MemoryPlan q = p; q.threads < first.threads;) {
      q.threads += 1;
      if (!keep_if_fits(q)) break;
    }
    if (first.subject_index && !p.subject_index) {
      MemoryPlan q = p;
      q.subject_index = true;
      q.slice_bytes = first.slice_bytes;
      if (!keep_if_fits(q) && gp_hitcriterion != 1) {
        q.slice_bytes = 1;
        keep_if_fits(q);
      }
    }
    if (p.compact_store && !first.compact_store) {
      MemoryPlan q = p;
      q.compact_store = false;
      keep_if_fits(q);
    }
    if (p.inline_strands && !first.inline_strands) {
      MemoryPlan q = p;
      q.inline_strands = false;
      keep_if_fits(q);
    }
    for (MemoryPlan q = p; q.pairs < first.pairs;) {
      q.pairs += 1;
      if (!keep_if_fits(q)) break;
    }
    for (MemoryPlan q = p; q.ranges < first.ranges;) {
      q.ranges += 1;
      if (!keep_if_fits(q)) break;
    }
    if (p.subject_index && p.slice_bytes > 0 && first.slice_bytes == 0) {
      MemoryPlan q = p;
      q.slice_bytes = 0;
      keep_if_fits(q);
    }
  }
  name_given_up(in, first, &p);
  // The smallest plan: every lever pulled.
  MemoryPlan s = p;
  s.ranges = s.pairs = s.threads = 1;
  s.inline_strands = true;
  s.compact_store = gp_diag_store != 1;
  s.subject_index = false;
  estimate(in, budget, &s);
  p.smallest = std::min(p.counted, s.counted);
  p.fits = !over(p);
  if (!p.fits && s.counted < p.counted) {
    // What the error names: the smallest plan's parts.
    s.given_up = p.given_up;
    s.smallest = s.counted;
    s.fits = false;
    return s;
  }
  return p;
}

void FailBudget(const MemoryPlan& plan, const MemoryBudget& budget) {
  // The parts of the smallest plan (the plan that did not fit has given
  // up all it could), the rest under one name.
  std::string why;
  int64_t listed = 0;
  auto part = [&](int64_t bytes, const char* what) {
    if (bytes < kMiB) return;
    listed += bytes;
    why += (why.empty() ? "" : ", ") + mib(bytes) + " " + what;
  };
  part(plan.sequences, "for the letters");
  part(plan.key_index, "for the key index of the longest query chunk");
  part(plan.diagonals, "for the diagonal tables");
  part(plan.subject_bytes, "for the subject index");
  part(plan.alignments, "for the alignments");
  part(plan.counted - listed, budget.address_space ? "for the program and its threads (address space)"
                                                   : "for the program and its threads");
  DropResultsFiles();  // an existing -o file is left as it was
  std::fprintf(stderr, "* Error : this run needs at least %s (the budget is %lld MiB): %s \n",
               mib(plan.smallest).c_str(), (long long)(budget.bytes / kMiB), why.c_str());
  exit_flushed(1);
}

void WarnPlan(const MemoryPlan& plan, const MemoryBudget& budget) {
  if (plan.given_up.empty()) return;
  std::string text = "memory budget of " + std::to_string(budget.bytes / kMiB) + " MiB: ";
  for (size_t i = 0; i < plan.given_up.size(); ++i) text += (i ? ", " : "") + plan.given_up[i];
  text += " (expected peak " + mib(plan.counted) + ")";
  warning(text.c_str());
}

std::string PlanJson(const MemoryPlan& plan, const MemoryBudget& budget, const PlanInput& in) {
  auto num = [](int64_t v) { return std::to_string(v); };
  auto str = [](const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') o += '\\';
      if ((unsigned char)c < 0x20) {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", (unsigned)(unsigned char)c);
        o += u;
        continue;
      }
      o += c;
    }
    return o + "\"";
  };
  auto mb = [](int64_t v) { return std::to_string((v + kMiB - 1) / kMiB); };
  std::string j = "{";
  j += "\"fits\": " + std::string(plan.fits ? "true" : "false");
  j += ", \"budget_mib\": " + num(budget.bytes / kMiB);
  j += ", \"budget_source\": " + str(budget.source);
  j += ", \"address_space_counted\": " + std::string(budget.address_space ? "true" : "false");
  j += ", \"peak_mib\": " + mb(plan.peak);
  j += ", \"address_space_mib\": " + mb(plan.address_space);
  j += ", \"smallest_mib\": " + mb(plan.smallest);
  j += ", \"threads\": " + num(plan.threads);
  j += ", \"chunks_at_once\": " + num(plan.pairs);
  j += ", \"ranges_per_scan\": " + num(plan.ranges);
  j += ", \"strands_at_once\": " + num(plan.inline_strands || gp_reverse != 2 ? 1 : 2);
  j += ", \"diagonal_store\": " + str(plan.compact_store ? "compact" : "direct");
  j += ", \"subject_index\": " + std::string(plan.subject_index ? "true" : "false");
  j += ", \"subject_slice_mib\": " + (plan.subject_index && plan.slice_bytes > 0 ? mb(plan.slice_bytes) : std::string("0"));
  j += ", \"given_up\": [";
  for (size_t i = 0; i < plan.given_up.size(); ++i) j += (i ? ", " : "") + str(plan.given_up[i]);
  j += "], \"parts_mib\": {\"letters\": " + mb(plan.sequences) + ", \"key_index\": " + mb(plan.key_index) +
       ", \"diagonals\": " + mb(plan.diagonals) + ", \"subject_index\": " + mb(plan.subject_bytes) +
       ", \"alignments\": " + mb(plan.alignments) + ", \"threads\": " + mb(plan.per_thread) + "}";
  // Before reading (a bound that does not fit), the letters are estimated
  // from the file sizes and no chunk is known.
  j += ", \"letters_read\": " + std::string(in.letters_known ? "true" : "false");
  j += ", \"letters\": [" + num(in.letters[0]) + ", " + num(in.letters[1]) + "]";
  j += ", \"chunks\": [";
  const int64_t subject = in.letters[1];
  for (size_t c = 0; c < in.query_sizes.size(); ++c) {
    const int32_t len = in.query_sizes[c];
    const char* path = len < gp_span_min ? "skipped"
                       : plan.subject_index && PlanStreamCandidate(len, subject) ? "hits or scan"
                                                                                 : "scan";
    j += std::string(c ? ", " : "") + "{\"letters\": " + num(len) + ", \"path\": " + str(path) + "}";
  }
  j += "]}\n";
  return j;
}
