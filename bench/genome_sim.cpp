// A seeded, mammal-like simulated genome and one contig of it, for the
// bench of a query against a whole genome:
//   genome_sim SEED LETTERS CHROMOSOMES QUERY_LETTERS subject.fa query.fa
// Chromosomes of random sizes (each below 2^31 letters) in random sequence
// (41 % GC), about 45 % of it interspersed repeat copies and 3 % simple
// repeats, both soft-masked (lower case) as a repeat masker would leave
// them, and gaps of N. The query is a stretch of chromosome 1 at 10 %
// substitutions and 1 % short indels, masking kept; its origin is written to
// standard output as "query chr1 START END" (0-based, end exclusive).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_rng.h"

namespace {

char lower(char c) { return (char)(c | 0x20); }

// A copy of `unit` at `divergence` substitutions, in lower case.
void put_copy(std::string& out, const std::string& unit, size_t from, size_t len,
              double divergence, Rng& r) {
  for (size_t i = 0; i < len; ++i) {
    char c = unit[from + i];
    if (r.unit() < divergence) c = base(r);
    out.push_back(lower(c));
  }
}

void write_fasta(std::FILE* f, const std::string& name, const std::string& s) {
  std::fprintf(f, ">%s\n", name.c_str());
  for (size_t i = 0; i < s.size(); i += 60) {
    std::fwrite(s.data() + i, 1, std::min<size_t>(60, s.size() - i), f);
    std::fputc('\n', f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: genome_sim SEED LETTERS CHROMOSOMES QUERY_LETTERS subject.fa query.fa\n");
    return 2;
  }
  Rng r{std::strtoull(argv[1], nullptr, 10)};
  const int64_t total = std::strtoll(argv[2], nullptr, 10);
  const int chromosomes = std::atoi(argv[3]);
  const int64_t query_len = std::strtoll(argv[4], nullptr, 10);

  // Repeat families: many short ones (SINE-like, ~300 bp), fewer long ones
  // (LINE-like, up to 6 kb), some of intermediate length.
  std::vector<std::string> family;
  for (int k = 0; k < 60; ++k) {
    const size_t len = k < 20 ? 280 + r.below(40) : k < 40 ? 1000 + r.below(2000) : 6000;
    std::string u;
    for (size_t i = 0; i < len; ++i) u.push_back(base(r));
    family.push_back(u);
  }
  // Chromosome sizes: random weights, each below 2^31 letters.
  std::vector<double> w(chromosomes);
  double wsum = 0;
  for (double& x : w) wsum += (x = 0.5 + r.unit());
  std::FILE* sf = std::fopen(argv[5], "wb");
  std::FILE* qf = std::fopen(argv[6], "wb");
  if (!sf || !qf) {
    std::perror("genome_sim");
    return 1;
  }
  int64_t left = total;
  for (int c = 0; c < chromosomes; ++c) {
    const int64_t len = c + 1 == chromosomes ? left : std::min<int64_t>((int64_t)(total * w[c] / wsum), left);
    left -= len;
    std::string s;
    s.reserve((size_t)len + 8000);
    while ((int64_t)s.size() < len) {
      const double u = r.unit();
      if (u < 0.0005) {  // a gap of N, 1-50 kb
        s.append(1000 + r.below(49000), 'N');
      } else if (u < 0.33) {  // an interspersed repeat copy, often truncated
        const std::string& f = family[r.below(family.size())];
        const size_t from = r.unit() < 0.5 ? r.below(f.size() / 2) : 0;
        const size_t n = f.size() - from - (r.unit() < 0.5 ? r.below((f.size() - from) / 2) : 0);
        put_copy(s, f, from, n, 0.05 + 0.2 * r.unit(), r);
      } else if (u < 0.36) {  // a simple repeat
        std::string unit;
        for (size_t i = 1 + r.below(6); i > 0; --i) unit.push_back(base(r));
        const size_t n = 20 + r.below(200);
        std::string t;
        while (t.size() < n) t += unit;
        put_copy(s, t, 0, n, 0.05, r);
      } else {  // unique sequence
        for (size_t n = 200 + r.below(2000); n > 0; --n) s.push_back(base(r));
      }
    }
    s.resize((size_t)len);
    if (c == 0) {
      // The contig: from a quarter of the way into chromosome 1.
      const int64_t start = len / 4;
      std::string q;
      for (int64_t i = start; i < start + query_len && i < len; ++i) {
        const double u = r.unit();
        if (u < 0.005) continue;                             // deletion
        if (u < 0.01) q.push_back(base(r));                  // insertion
        char ch = s[(size_t)i];
        if (ch != 'N' && r.unit() < 0.10) {
          const char b = base(r);
          ch = ch >= 'a' ? lower(b) : b;
        }
        q.push_back(ch);
      }
      write_fasta(qf, "contig1", q);
      std::printf("query chr1 %lld %lld\n", (long long)start, (long long)(start + query_len));
    }
    write_fasta(sf, "chr" + std::to_string(c + 1), s);
  }
  std::fclose(sf);
  std::fclose(qf);
  return 0;
}
