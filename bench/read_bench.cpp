// Reading time of the sequence reader alone: each file given is read REPS
// times with CreateData on THREADS threads of the run's budget (default 1);
// one line per file with the median and the fastest wall time, the median
// processor time (user + system) and the letters read. "-" is standard
// input, read once whatever REPS says.
//   read_bench [-P THREADS] REPS FILE...
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/budget.h"
#include "core/params.h"
#include "seq/fasta.h"

namespace {

double processor_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double)u.ru_utime.tv_sec + 1e-6 * (double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_sec +
         1e-6 * (double)u.ru_stime.tv_usec;
}

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  int32_t threads = 1;
  if (argc > 2 && std::strcmp(argv[1], "-P") == 0) {
    threads = std::max(1, std::atoi(argv[2]));
    a = 3;
  }
  if (argc - a < 2) {
    std::fprintf(stderr, "usage: read_bench [-P THREADS] REPS FILE...\n");
    return 2;
  }
  gp_threads = threads;
  BudgetStart(threads);
  const int reps = std::max(1, std::atoi(argv[a++]));
  for (; a < argc; ++a) {
    std::vector<double> secs, cpu;
    int64_t letters = 0;
    int32_t chunks = 0;
    const int n = std::strcmp(argv[a], "-") == 0 ? 1 : reps;
    for (int r = 0; r < n; ++r) {
      SeqData s{};
      int64_t base[4] = {}, tri[64] = {};
      const double c0 = processor_seconds();
      const auto t0 = std::chrono::steady_clock::now();
      CreateData(argv[a], &s.data, &s.size, &s.nbchunks, &s.chunkname, &s.chunksize,
                 &s.chunkstart, base, tri);
      const auto t1 = std::chrono::steady_clock::now();
      cpu.push_back(processor_seconds() - c0);
      secs.push_back(std::chrono::duration<double>(t1 - t0).count());
      letters = s.size;
      chunks = s.nbchunks;
      for (int32_t j = 0; j < s.nbchunks; ++j)
        if (s.chunkname[j] != argv[a]) std::free(s.chunkname[j]);
      std::free(s.chunkname);
      std::free(s.chunksize);
      std::free(s.chunkstart);
      std::free(s.data);
    }
    std::sort(secs.begin(), secs.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-40s %10ld letters %3ld chunks  -P %d  median %.3f s  min %.3f s  cpu %.3f s\n",
                argv[a], (long)letters, (long)chunks, (int)threads, secs[secs.size() / 2], secs[0],
                cpu[cpu.size() / 2]);
  }
  return 0;
}
