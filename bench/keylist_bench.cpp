// Build time and memory of the key index alone: the first chunk of FILE is
// indexed REPS times with every seed of PATTERNS (the -p syntax), in the
// form a scan would choose. One line per seed with the fastest and median
// wall time, the stored occurrences and a checksum of the arrays (equal
// checksums: equal indexes), then the peak resident size the builds added.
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
    std::vector<double> secs;
    uint64_t sum = 0;
    int64_t stored = 0;
    Feature f;
    for (int r = 0; r < reps; ++r) {
      int32_t *first = nullptr, *list = nullptr;
      KeyLow* low = nullptr;
      size_t a = 0, b = 0;
      const auto t0 = std::chrono::steady_clock::now();
      if (shift > 0)
        CreateBucketKeyList(x, L, s, shift, &first, &list, &low, &f);
      else
        CreateKeyList(x, L, s, &first, &a, &list, &b, &f);
      const auto t1 = std::chrono::steady_clock::now();
      secs.push_back(std::chrono::duration<double>(t1 - t0).count());
      if (r == 0) {
        const size_t groups = (size_t)1 << (gp_seed_weight[s] - shift);
        stored = first[groups];
        sum = 0xcbf29ce484222325ull;
        for (size_t g = 0; g <= groups; ++g) sum = mix(sum, (uint32_t)first[g]);
        for (int64_t o = 0; o < stored; ++o) sum = mix(sum, (uint32_t)list[o]);
        if (low)
          for (int64_t o = 0; o < stored; ++o) sum = mix(sum, low[o]);
      }
      std::free(first);
      std::free(list);
      std::free(low);
    }
    std::sort(secs.begin(), secs.end());
    all += secs[secs.size() / 2];
    std::printf("%-24s w %2d shift %d  min %.3f s  median %.3f s  stored %lld  removed %u  sum %016llx\n",
                gp_motif[s], gp_seed_weight[s], shift, secs[0], secs[secs.size() / 2],
                (long long)stored, (unsigned)(f.keys_removed / reps), (unsigned long long)sum);
  }
  std::printf("L %d  seeds %d  sum of medians %.3f s  peak added %ld MiB\n", L, gp_seed_count, all,
              (peak_kib() - before) / 1024);
  return 0;
}
