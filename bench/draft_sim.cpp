// A seeded draft assembly of a relative of a genome, for the bench of many
// short contigs placed on a whole genome:
//   draft_sim SEED genome.fa CONTIGS MIN MAX draft.fa truth.tsv
// CONTIGS stretches of MIN to MAX letters, drawn uniformly over the genome
// among those free of N, each copied at 10 % substitutions and 1 % short
// indels in upper case (an assembler's output is not soft-masked), half of
// them reverse-complemented, written in shuffled order. truth.tsv holds one
// line per contig: name, chromosome, start, end (0-based, end exclusive on
// the genome), strand (+ or -).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_rng.h"

namespace {

char upper(char c) { return (char)(c & ~0x20); }

char complement(char c) {
  switch (c) {
    case 'A': return 'T';
    case 'C': return 'G';
    case 'G': return 'C';
    case 'T': return 'A';
    default: return 'N';
  }
}

// Calls chromosome(name, letters) for each record of the file in turn.
template <class F>
bool each_chromosome(const char* path, F chromosome) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::string name, s;
  char line[1 << 16];
  bool any = false;
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '>') {
      if (any) chromosome(name, s);
      any = true;
      name.assign(line + 1);
      name = name.substr(0, name.find_first_of(" \t\r\n"));
      s.clear();
      continue;
    }
    for (const char* p = line; *p && *p != '\n' && *p != '\r'; ++p) s.push_back(*p);
  }
  if (any) chromosome(name, s);
  std::fclose(f);
  return true;
}

struct Contig {
  std::string name, chrom, letters;
  int64_t start = 0, end = 0;
  char strand = '+';
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: draft_sim SEED genome.fa CONTIGS MIN MAX draft.fa truth.tsv\n");
    return 2;
  }
  Rng r{std::strtoull(argv[1], nullptr, 10)};
  const char* genome = argv[2];
  const int64_t count = std::strtoll(argv[3], nullptr, 10);
  const int64_t lo = std::strtoll(argv[4], nullptr, 10);
  const int64_t hi = std::strtoll(argv[5], nullptr, 10);
  // First pass: the chromosome sizes, so that the contigs are shared out in
  // proportion to them; the second holds one chromosome at a time.
  std::vector<int64_t> sizes;
  if (!each_chromosome(genome, [&](const std::string&, const std::string& s) {
        sizes.push_back((int64_t)s.size());
      })) {
    std::perror("draft_sim");
    return 1;
  }
  int64_t total = 0;
  for (int64_t n : sizes) total += n;
  std::vector<int64_t> share(sizes.size(), 0);
  for (int64_t k = 0; k < count; ++k) {
    uint64_t at = r.below((uint64_t)total);
    size_t c = 0;
    while (at >= (uint64_t)sizes[c]) at -= (uint64_t)sizes[c++];
    share[c] += 1;
  }
  std::vector<Contig> contigs;
  size_t chrom = 0;
  each_chromosome(genome, [&](const std::string& name, const std::string& s) {
    // A chromosome shorter than the longest contig gives none.
    for (int64_t k = 0; k < share[chrom] && (int64_t)s.size() > hi; ++k) {
      Contig c;
      for (;;) {
        const int64_t len = lo + (int64_t)r.below((uint64_t)(hi - lo + 1));
        c.start = (int64_t)r.below((uint64_t)((int64_t)s.size() - len));
        c.end = c.start + len;
        if (s.find_first_of("Nn", (size_t)c.start) >= (size_t)c.end) break;
      }
      c.chrom = name;
      for (int64_t i = c.start; i < c.end; ++i) {
        const double u = r.unit();
        if (u < 0.005) continue;                        // deletion
        if (u < 0.01) c.letters.push_back(base(r));     // insertion
        char ch = upper(s[(size_t)i]);
        if (r.unit() < 0.10) ch = base(r);
        c.letters.push_back(ch);
      }
      if (r.unit() < 0.5) {
        std::reverse(c.letters.begin(), c.letters.end());
        for (char& ch : c.letters) ch = complement(ch);
        c.strand = '-';
      }
      contigs.push_back(std::move(c));
    }
    chrom += 1;
  });
  for (size_t i = contigs.size(); i > 1; --i) std::swap(contigs[i - 1], contigs[r.below(i)]);
  std::FILE* df = std::fopen(argv[6], "wb");
  std::FILE* tf = std::fopen(argv[7], "wb");
  if (!df || !tf) {
    std::perror("draft_sim");
    return 1;
  }
  for (size_t i = 0; i < contigs.size(); ++i) {
    const Contig& c = contigs[i];
    std::fprintf(df, ">ctg%zu\n", i + 1);
    for (size_t j = 0; j < c.letters.size(); j += 60) {
      std::fwrite(c.letters.data() + j, 1, std::min<size_t>(60, c.letters.size() - j), df);
      std::fputc('\n', df);
    }
    std::fprintf(tf, "ctg%zu\t%s\t%lld\t%lld\t%c\n", i + 1, c.chrom.c_str(), (long long)c.start,
                 (long long)c.end, c.strand);
  }
  std::fclose(df);
  std::fclose(tf);
  return 0;
}
