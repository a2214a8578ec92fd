// Reading time of the multi-FASTA reader alone: each file given is read
// REPS times with CreateData; one line per file with the median and the
// fastest wall time, and the letters read.
//   read_bench REPS FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "seq/fasta.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: read_bench REPS FILE...\n");
    return 2;
  }
  const int reps = std::atoi(argv[1]);
  for (int a = 2; a < argc; ++a) {
    std::vector<double> secs;
    int64_t letters = 0;
    int32_t chunks = 0;
    for (int r = 0; r < reps; ++r) {
      SeqData s{};
      int64_t base[4] = {}, tri[64] = {};
      const auto t0 = std::chrono::steady_clock::now();
      CreateData(argv[a], &s.data, &s.size, &s.nbchunks, &s.chunkname, &s.chunksize,
                 &s.chunkstart, base, tri);
      const auto t1 = std::chrono::steady_clock::now();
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
    std::printf("%-40s %10ld letters %3ld chunks  median %.3f s  min %.3f s\n", argv[a],
                (long)letters, (long)chunks, secs[secs.size() / 2], secs[0]);
  }
  return 0;
}
