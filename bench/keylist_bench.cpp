// Build time and memory of the key index alone: the first chunk of FILE is
// indexed REPS times with every seed of PATTERNS (the -p syntax), in the
// form a scan would choose. One line per seed with the fastest and median
// wall time, the least processor time (also per letter), the stored
// occurrences and a checksum of the arrays (equal checksums: equal
// indexes), then the peak resident size the builds added.
//   keylist_bench REPS PATTERNS FILE [TRIM]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/feature.h"
#include "core/params.h"
#include "index/keylist.h"
#include "index/seeds.h"
#include "seq/fasta.h"

namespace {

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Processor time of the process (user + system: the kernel's zeroing of
// fresh pages counts), in seconds.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: keylist_bench REPS PATTERNS FILE [TRIM]\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  SetDefaultSeeds();
  if (!ParsePatternOption("-p", argv[2]).empty()) {
    std::fprintf(stderr, "bad patterns\n");
    return 2;
  }
  PrepareSeeds();
  if (argc > 4) gp_trim = std::atof(argv[4]);
  SeqData d{};
  int64_t base[4] = {}, tri[64] = {};
  CreateData(argv[3], &d.data, &d.size, &d.nbchunks, &d.chunkname, &d.chunksize, &d.chunkstart,
             base, tri);
  const uint8_t* x = d.data + d.chunkstart[0];
  const int32_t L = d.chunksize[0];
  const long before = peak_kib();
  double all = 0;
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    const int32_t shift = KeyListShift(s, L);
    std::vector<double> secs, cpu;
    uint64_t sum = 0;
    int64_t stored = 0;
    Feature f;
    for (int r = 0; r < reps; ++r) {
      SeedIndex idx;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_seconds();
      CreateSeedIndex(x, L, s, &idx, &f);
      const double c1 = cpu_seconds();
      const auto t1 = std::chrono::steady_clock::now();
      secs.push_back(std::chrono::duration<double>(t1 - t0).count());
      cpu.push_back(c1 - c0);
      const int32_t* const first = idx.first;
      const int32_t* const list = idx.list;
      if (r == 0) {
        const size_t groups = (size_t)1 << (gp_seed_weight[s] - shift);
        stored = first[groups];
        sum = 0xcbf29ce484222325ull;
        for (size_t g = 0; g <= groups; ++g) sum = mix(sum, (uint32_t)first[g]);
        for (int64_t o = 0; o < stored; ++o) sum = mix(sum, (uint32_t)list[o]);
        if (idx.low)
          for (int64_t o = 0; o < stored; ++o) sum = mix(sum, idx.low[o]);
        if (idx.low_wide)
          for (int64_t o = 0; o < stored; ++o) sum = mix(sum, idx.low_wide[o]);
      }
      FreeSeedIndex(&idx);
    }
    std::sort(secs.begin(), secs.end());
    std::sort(cpu.begin(), cpu.end());
    all += secs[secs.size() / 2];
    std::printf("%-24s w %2d shift %d  min %.3f s  median %.3f s  cpu min %.3f s = %.2f ns/letter  stored %lld  removed %u  sum %016llx\n",
                gp_motif[s], gp_seed_weight[s], shift, secs[0], secs[secs.size() / 2], cpu[0],
                cpu[0] * 1e9 / std::max(L, 1), (long long)stored, (unsigned)(f.keys_removed / reps),
                (unsigned long long)sum);
  }
  std::printf("L %d  seeds %d  sum of medians %.3f s  peak added %ld MiB\n", L, gp_seed_count, all,
              (peak_kib() - before) / 1024);
  return 0;
}
