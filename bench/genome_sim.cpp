// Seeded, mammal-like simulated genomes for the benches of whole genomes.
//
//   genome_sim SEED LETTERS CHROMOSOMES QUERY_LETTERS subject.fa query.fa
// A genome: chromosomes of random sizes (each below 2^31 letters) in random
// sequence (41 % GC), about 45 % of it interspersed repeat copies and 3 %
// simple repeats, both soft-masked (lower case) as a repeat masker would
// leave them, and gaps of N. The query is a stretch of chromosome 1 at 10 %
// substitutions and 1 % short indels, masking kept; its origin is written to
// standard output as "query chr1 START END" (0-based, end exclusive).
//
//   genome_sim relative SEED genome.fa LETTERS relative.fa truth.tsv homology.bits
// One chromosome of LETTERS letters of a relative of the genome made with
// SEED: syntenic blocks of its longest chromosomes (then the next longest,
// as a fusion would join them), in order, some inverted, evolved at 15 %
// substitutions (transitions twice as likely) and 2 % indel events per
// letter, with new copies of the genome's repeat families inserted; masking
// is carried along, and new repeats are soft-masked as the genome's are.
// Between the blocks, stretches of the relative's own sequence, each with
// one or two planted regions: copies of mostly unmasked stretches of other
// chromosomes at 25-30 % substitutions and 2 % indels, so that nothing else
// is homologous around them. truth.tsv lists the blocks and the planted
// regions on both sides; homology.bits holds one bit per letter of the
// relative (bit i % 8 of byte i / 8): set where the letter descends from a
// letter of a block and is unmasked in both genomes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Repeat families: many short ones (SINE-like, ~300 bp), fewer long ones
// (LINE-like, up to 6 kb), some of intermediate length. The first draws of
// a seed, so that a relative made from the seed shares them.
std::vector<std::string> make_families(Rng& r) {
  std::vector<std::string> family;
  for (int k = 0; k < 60; ++k) {
    const size_t len = k < 20 ? 280 + r.below(40) : k < 40 ? 1000 + r.below(2000) : 6000;
    std::string u;
    for (size_t i = 0; i < len; ++i) u.push_back(base(r));
    family.push_back(u);
  }
  return family;
}

// Appends one piece of genome: a gap, a repeat copy, a simple repeat or
// unique sequence.
void put_piece(std::string& s, const std::vector<std::string>& family, Rng& r) {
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

// Substitution of a letter, transitions twice as likely as transversions,
// case kept (codes A 0, C 1, G 2, T 3: xor 2 is the transition).
char substitute(char c, Rng& r) {
  static const char kUpper[] = "ACGT";
  const char* at = std::strchr(kUpper, c & ~0x20);
  if (!at) return c;
  const double u = r.unit();
  const int to = (int)(at - kUpper) ^ (u < 2.0 / 3 ? 2 : u < 5.0 / 6 ? 1 : 3);
  return c >= 'a' ? lower(kUpper[to]) : kUpper[to];
}

// Indel length: geometric, mean 1.5, at most 10.
size_t indel_length(Rng& r) {
  size_t k = 1;
  while (k < 10 && r.unit() < 1.0 / 3) ++k;
  return k;
}

// Appends src[from, from + len) evolved at `sub` substitutions and `indel`
// indel events per letter (half insertions of random letters, half
// deletions of the next letters); `repeats` new repeat copies per letter.
// hom gets one flag per letter appended: descends from an unmasked letter.
void evolve(std::string& out, std::vector<uint8_t>& hom, const std::string& src, size_t from,
            size_t len, double sub, double indel, double repeats,
            const std::vector<std::string>& family, Rng& r) {
  for (size_t i = from; i < from + len; ++i) {
    char c = src[i];
    if (c != 'N' && r.unit() < sub) c = substitute(c, r);
    out.push_back(c);
    hom.push_back(c >= 'A' && c <= 'Z' && c != 'N');
    if (r.unit() < indel) {
      const size_t k = indel_length(r);
      if (r.unit() < 0.5) {
        for (size_t j = 0; j < k; ++j) {
          const char b = base(r);
          out.push_back(c >= 'a' ? lower(b) : b);
          hom.push_back(0);
        }
      } else {
        i += k;
      }
    }
    if (r.unit() < repeats) {  // a new copy, mostly of a short family
      const std::string& f = family[r.below(20)];
      const size_t start = out.size();
      put_copy(out, f, 0, f.size() - r.below(f.size() / 2), 0.02 + 0.1 * r.unit(), r);
      hom.resize(hom.size() + out.size() - start, 0);
    }
  }
}

void reverse_complement(std::string& s, size_t from) {
  std::reverse(s.begin() + (long)from, s.end());
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    const char u = (char)(c & ~0x20);
    const char k = u == 'A' ? 'T' : u == 'C' ? 'G' : u == 'G' ? 'C' : u == 'T' ? 'A' : u;
    s[i] = c >= 'a' ? lower(k) : k;
  }
}

struct Chrom {
  std::string name;
  size_t length = 0;
  std::string seq;
};

// Names and lengths of the chromosomes of a FASTA file; with `load`, the
// letters of the chromosomes it marks.
bool scan_fasta(const char* path, std::vector<Chrom>& chroms, const std::vector<bool>* load) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<char> buf(1 << 20);
  int at = -1;
  bool header = false, line_start = true;
  std::string name;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (header) {
        if (c == '\n') {
          header = false, line_start = true;
          if (!load) chroms.push_back({name.substr(0, name.find(' ')), 0, {}});
        } else {
          name.push_back(c);
        }
      } else if (c == '>' && line_start) {
        header = true, line_start = false, name.clear(), ++at;
      } else if (c == '\n') {
        line_start = true;
      } else {
        line_start = false;
        if (!load) {
          ++chroms[(size_t)at].length;
        } else if ((*load)[(size_t)at]) {
          chroms[(size_t)at].seq.push_back(c);
        }
      }
    }
  }
  std::fclose(f);
  return true;
}

int relative(uint64_t seed, const char* genome_path, int64_t letters, const char* fasta_path,
             const char* truth_path, const char* bits_path) {
  Rng fr{seed};
  const std::vector<std::string> family = make_families(fr);
  Rng r{seed ^ 0xa5a5a5a5a5a5a5a5ull};  // a stream of its own, apart from the genome's
  std::vector<Chrom> chroms;
  if (!scan_fasta(genome_path, chroms, nullptr)) {
    std::perror(genome_path);
    return 1;
  }
  // Sources: the longest chromosomes, enough of them for the letters asked;
  // donors of the planted regions: the next three.
  std::vector<size_t> order(chroms.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return chroms[a].length > chroms[b].length; });
  std::vector<size_t> sources, donors;
  size_t k = 0;
  for (size_t have = 0; k < order.size() && have < (size_t)letters * 1.1; ++k) {
    sources.push_back(order[k]);
    have += chroms[order[k]].length;
  }
  for (; k < order.size() && donors.size() < 3; ++k) donors.push_back(order[k]);
  if (donors.empty()) {
    std::fprintf(stderr, "genome_sim: the genome has too few chromosomes for %lld letters\n",
                 (long long)letters);
    return 1;
  }
  std::vector<bool> load(chroms.size(), false);
  for (size_t c : sources) load[c] = true;
  for (size_t c : donors) load[c] = true;
  scan_fasta(genome_path, chroms, &load);

  std::FILE* tf = std::fopen(truth_path, "wb");
  if (!tf) {
    std::perror(truth_path);
    return 1;
  }
  std::fprintf(tf, "# kind\trelative_start\trelative_end\tgenome_chrom\tgenome_start\tgenome_end\tstrand\tsubstitutions\n");
  std::string rel;
  std::vector<uint8_t> hom;
  rel.reserve((size_t)letters + 4000000);
  hom.reserve((size_t)letters + 4000000);
  size_t si = 0, pos = 0;
  int planted = 0;
  while ((int64_t)rel.size() < letters && si < sources.size()) {
    if (!rel.empty()) {
      // The relative's own stretch, a planted region in each half of it.
      const size_t len = 10000 + r.below(90000);
      const int regions = len > 50000 ? 2 : 1;
      const size_t start = rel.size();
      for (int j = 0; j < regions; ++j) {
        while (rel.size() < start + len * (size_t)(j + 1) / (size_t)(regions + 1))
          put_piece(rel, family, r);
        hom.resize(rel.size(), 0);
        const Chrom& d = chroms[donors[r.below(donors.size())]];
        const size_t plen = 500 + r.below(2501);
        size_t at = 0;
        for (int tries = 0; tries < 10000; ++tries) {
          at = r.below(d.seq.size() - plen);
          size_t upper = 0;
          bool gap = false;
          for (size_t i = at; i < at + plen; ++i) {
            upper += d.seq[i] >= 'A' && d.seq[i] <= 'Z';
            gap |= d.seq[i] == 'N' || d.seq[i] == 'n';
          }
          if (!gap && upper * 10 >= plen * 9) break;
        }
        const double subs = 0.25 + 0.05 * r.unit();
        const bool minus = r.unit() < 0.5;
        const size_t from = rel.size();
        evolve(rel, hom, d.seq, at, plen, subs, 0.02, 0.0, family, r);
        if (minus) reverse_complement(rel, from);
        std::fill(hom.begin() + (long)from, hom.end(), 0);  // counted apart
        std::fprintf(tf, "planted\t%zu\t%zu\t%s\t%zu\t%zu\t%c\t%.4f\n", from, rel.size(),
                     d.name.c_str(), at, at + plen, minus ? '-' : '+', subs);
        ++planted;
      }
      while (rel.size() < start + len) put_piece(rel, family, r);
      hom.resize(rel.size(), 0);
    }
    // A syntenic block, 50 kb to 2 Mb (log-uniform), 30 % of them inverted.
    const Chrom& c = chroms[sources[si]];
    size_t len = (size_t)(50000.0 * std::exp(std::log(40.0) * r.unit()));
    len = std::min(len, c.seq.size() - pos);
    if ((int64_t)(rel.size() + len) > letters) len = (size_t)(letters - (int64_t)rel.size());
    const bool minus = r.unit() < 0.3;
    const size_t from = rel.size();
    evolve(rel, hom, c.seq, pos, len, 0.15, 0.02, 1.0 / 50000, family, r);
    if (minus) {
      reverse_complement(rel, from);
      std::reverse(hom.begin() + (long)from, hom.end());
    }
    std::fprintf(tf, "block\t%zu\t%zu\t%s\t%zu\t%zu\t%c\t0.15\n", from, rel.size(),
                 c.name.c_str(), pos, pos + len, minus ? '-' : '+');
    pos += len;
    if (pos + 1000 > c.seq.size()) ++si, pos = 0;
  }
  std::fclose(tf);
  std::FILE* ff = std::fopen(fasta_path, "wb");
  std::FILE* bf = std::fopen(bits_path, "wb");
  if (!ff || !bf) {
    std::perror("genome_sim");
    return 1;
  }
  write_fasta(ff, "rel1", rel);
  std::vector<uint8_t> bits((hom.size() + 7) / 8, 0);
  for (size_t i = 0; i < hom.size(); ++i) bits[i / 8] |= (uint8_t)(hom[i] << (i % 8));
  std::fwrite(bits.data(), 1, bits.size(), bf);
  std::fclose(ff);
  std::fclose(bf);
  std::fprintf(stderr, "relative: %zu letters, %d planted regions\n", rel.size(), planted);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "relative") == 0)
    return relative(std::strtoull(argv[2], nullptr, 10), argv[3],
                    std::strtoll(argv[4], nullptr, 10), argv[5], argv[6], argv[7]);
  if (argc != 7) {
    std::fprintf(stderr, "usage: genome_sim SEED LETTERS CHROMOSOMES QUERY_LETTERS subject.fa query.fa\n"
                 "       genome_sim relative SEED genome.fa LETTERS relative.fa truth.tsv homology.bits\n");
    return 2;
  }
  Rng r{std::strtoull(argv[1], nullptr, 10)};
  const int64_t total = std::strtoll(argv[2], nullptr, 10);
  const int chromosomes = std::atoi(argv[3]);
  const int64_t query_len = std::strtoll(argv[4], nullptr, 10);

  const std::vector<std::string> family = make_families(r);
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
      put_piece(s, family, r);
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
