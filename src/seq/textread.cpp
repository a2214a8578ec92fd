// Pieces of the FASTA and FASTQ readers.
#include "seq/textread.h"

#include <cstring>

#include "core/fail.h"

namespace textread {

void rewind(Reader& r) {
  instream_rewind(r.in);
  r.pos = r.end = nullptr;
}

int read_name(Reader& r, Name& n) {
  n.len = 0;
  n.id = kNameMax;
  int h;
  while ((h = next_byte(r)) != EOF && h != '\n' && h != '\r')
    if (n.len < kNameMax) {
      const bool blank = h == ' ' || h == '\t';
      if (blank && n.id > n.len) n.id = n.len;
      n.text[n.len++] = blank ? '_' : (char)h;
    }
  n.text[n.len] = '\0';
  if (n.id > n.len) n.id = n.len;
  return h;
}

char* copy_name(const Name& n) {
  char* s = static_cast<char*>(xmalloc(n.len + 1, "chunkname[j]", "CreateData()"));
  std::memcpy(s, n.text, n.len + 1);
  return s;
}

void Warnings::flush() {
  for (int i = 0; i < count; ++i)
    std::fprintf(stderr,
                 "* Warning : file \"%s\" : invalid character '%c' (\"0x%2X\") on line %ld, "
                 "column %ld (ignored and not reported anymore on this file)\n",
                 filename, held[i].c, held[i].c, (long)held[i].line, (long)held[i].column);
  count = 0;
}

void check_dna(Warnings& w, const Letters& l, int64_t line, bool hold) {
  // Fewer than 100 letters say too little; beyond a quarter of ambiguity
  // and non-nucleotide letters no genome or read set is DNA.
  if (l.all >= 100 && l.odd * 4 > l.all)
    fail_input("* Error : file \"%s\" : chunk on line %ld looks like protein, not DNA\n",
               w.filename, (long)line);
  if (!hold) w.flush();
}

Lead read_lead(Reader& r) {
  for (Lead lead{next_byte(r), 1, 1};; lead.c = next_byte(r)) {
    const int16_t k = lead.c == EOF ? (int16_t)kOther : kByteClass[lead.c];
    if (k == kBlank) {
      lead.column += 1;
    } else if (k == kLineEnd) {
      lead.line += 1;
      lead.column = 1;
    } else {
      return lead;
    }
  }
}

void fail_too_large(Warnings& w, int64_t line) {
  w.flush();
  fail_input("* Error : file \"%s\" : chunk on line %ld is too large (more than %ld letters)\n",
             w.filename, (long)line, (long)kMaxChunk);
}

void fail_not_sequence(Warnings& w) {
  w.flush();
  fail_input("* Error : file \"%s\" is neither FASTA nor FASTQ\n", w.filename);
}

void fail_changed(const char* filename) {
  fail_input("* Error : file \"%s\" changed while it was being read\n", filename);
}

}  // namespace textread
