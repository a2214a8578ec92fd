// The tandem-repeat masker alone, with the default scoring: writes FILE
// back with masked letters in lower case and the others in upper case, and
// reports on standard error the letters masked and the processor time.
//   tandem_bench FILE [THREADS]
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/params.h"
#include "seq/fasta.h"
#include "seq/tandem.h"
#include "stats/gumbel.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tandem_bench FILE [THREADS]\n");
    return 2;
  }
  const int32_t threads = argc > 2 ? std::atoi(argv[2]) : 1;
  SeqData s{};
  int64_t base[2][4] = {}, tri[64] = {};
  CreateData(argv[1], &s.data, &s.size, &s.nbchunks, &s.chunkname, &s.chunksize, &s.chunkstart,
             base[0], tri);
  for (int b = 0; b < 4; ++b) base[1][b] = base[0][b];
  gp_substitution = int_directtable(32, 32);
  FillSubstitutionMatrix();
  computeFrequencies(base);
  computePairProbabilities();
  const double lambda = computeLambda(gp_pair_probabilities);
  const TandemModel model = MakeTandemModel(gp_substitution, lambda, gp_composition[0]);
  const std::clock_t t0 = std::clock();
  int64_t masked = 0;
  const uint64_t* bits = MaskBits(s, model, threads, &masked);
  const double cpu = (double)(std::clock() - t0) / CLOCKS_PER_SEC;
  for (int32_t c = 0; c < s.nbchunks; ++c) {
    std::printf(">%s\n", s.chunkname[c]);
    for (int32_t i = 0; i < s.chunksize[c]; ++i) {
      const int64_t p = (int64_t)s.chunkstart[c] + i;
      const char l = nucleotide_letters[s.data[p] & 15];
      // Masked N letters stay N, as seeds read them.
      const bool masked_letter = ((bits[p >> 6] >> (p & 63)) & 1) && s.data[p] != 6;
      std::putchar(masked_letter ? std::tolower(l) : l);
      if (i % 60 == 59 || i + 1 == s.chunksize[c]) std::putchar('\n');
    }
  }
  std::fprintf(stderr, "%s: %lld letters, %lld masked (%.2f %%), %.3f s processor time\n", argv[1],
               (long long)s.size, (long long)masked, 100.0 * masked / (s.size ? s.size : 1), cpu);
  return 0;
}
