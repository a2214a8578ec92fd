// Multi-FASTA reader: a counting and checking pass, then a storing pass.
#include "seq/fasta.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/fail.h"
#include "seq/instream.h"
#include "seq/textread.h"

const char nucleotide_letters[33] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
const int8_t nucleotide_value[32] = {0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
int8_t not_indexable[32] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                            0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};

using namespace textread;

int letter_code(unsigned char c) {
  const int16_t k = kByteClass[c];
  return k >= 0 ? k : -1;
}

int CreateData(const char* filename, uint8_t** data, int64_t* size, int32_t* nbchunks,
               char*** chunkname, int32_t** chunksize, int64_t** chunkstart,
               int64_t* basecount, int64_t* tricount, int32_t** idlength, uint8_t** quality) {
  // Owned here so that an exit caught by a test harness still closes it.
  std::unique_ptr<InStream, void (*)(InStream*)> in(instream_open(filename), instream_close);
  Reader reader;
  Reader* r = &reader;
  r->in = in.get();
  Warnings warnings(filename);

  // The first byte past blanks tells the format.
  const Lead lead = read_lead(*r);
  if (lead.c == '@') {
    read_fastq(filename, *r, lead, warnings,
               Out{data, size, nbchunks, chunkname, chunksize, chunkstart, basecount, tricount,
                   idlength, quality});
    return 0;
  }
  if (lead.c != EOF && kByteClass[lead.c] != kHeader && kByteClass[lead.c] < 0)
    fail_not_sequence(warnings);
  if (quality) *quality = nullptr;

  // First pass: count letters and headers, check header positions and that
  // every chunk is DNA.
  int64_t line = lead.line, column = lead.column, letters = 0, headers = 0;
  int64_t chunk_letters = 0, chunk_line = 1;  // since the last header, and its line
  Letters chunk;                              // for the DNA test
  Letters preamble;  // the letters before the first header
  bool chunk_after_header = false;  // with letters
  auto close_chunk = [&]() {  // at a header, or at the end after one
    chunk.all += chunk_letters;
    if (headers == 0) {
      preamble = chunk;
    } else {
      // The preamble's warnings wait until it is dropped or judged.
      chunk_after_header |= chunk_letters > 0;
      check_dna(warnings, chunk, chunk_line, !chunk_after_header);
    }
    chunk = Letters{};
  };
  for (int c = lead.c; c != EOF; c = next_byte(*r)) {
    const int16_t k = kByteClass[c];
    if (k >= 0) {
      column += 1;
      letters += 1;
      chunk.odd += kNotPlain[k];
      // Refused at once: standard input is held in memory while it is read.
      if (++chunk_letters > kMaxChunk) fail_too_large(warnings, chunk_line);
    } else if (k == kBlank) {
      column += 1;
    } else if (k == kLineEnd) {
      line += 1;
      column = 1;
    } else if (k == kHeader) {
      if (column != 1) {
        warnings.flush();
        fail_input("* Error : file \"%s\" : invalid header char '%c' on line %ld, column %ld\n",
                   filename, c, (long)line, (long)column);
      }
      close_chunk();
      int h;
      do h = next_byte(*r);
      while (h != EOF && h != '\n' && h != '\r');
      headers += 1;
      chunk_letters = 0;
      chunk_line = line;
      line += 1;
    } else {
      warnings.note(c, line, column);
      if (is_ascii_letter(c)) {
        chunk.all += 1;
        chunk.odd += 1;
      }
      column += 1;
    }
  }
  if (headers == 0) {
    chunk.all += chunk_letters;
    check_dna(warnings, chunk, 1);
  } else {
    close_chunk();
    // Letters before the first header are a chunk only when no chunk after
    // a header holds any: a preamble of text before the first header is not
    // refused, as its letters are dropped.
    if (!chunk_after_header) check_dna(warnings, preamble, 1);
  }
  if (letters == 0) fail_input("* Error : empty file \"%s\"\n", filename);

  rewind(*r);

  uint8_t* d = static_cast<uint8_t*>(xmalloc((size_t)letters, "data", "CreateData()"));
  // Empty chunks give their slot to the next one, so no more slots than
  // letters + 1 are ever in use, however many headers the file holds.
  const int64_t slots = headers < letters + 1 ? headers : letters + 1;
  char** names = nullptr;
  int32_t* sizes = nullptr;
  int64_t* starts = nullptr;
  int32_t* ids = nullptr;
  if (headers > 0) {
    names = static_cast<char**>(xcalloc((size_t)slots, sizeof(char*), "chunkname", "CreateData()"));
    sizes = static_cast<int32_t*>(xcalloc((size_t)slots, sizeof(int32_t), "chunksize", "CreateData()"));
    starts = static_cast<int64_t*>(xcalloc((size_t)slots, sizeof(int64_t), "chunkstart", "CreateData()"));
    if (idlength)
      ids = static_cast<int32_t*>(xcalloc((size_t)slots, sizeof(int32_t), "idlength", "CreateData()"));
  }

  // Second pass. Letters before the first header belong to no chunk once a
  // header follows, so they are left out of `size` and of the base and word
  // counts: the statistics then describe exactly the letters searched.
  Counts before_header, in_chunks;
  Counts* counts = &before_header;
  int64_t p = 0, n = 0, s = 0, stored = 0;
  Name name;
  for (int c; (c = next_byte(*r)) != EOF;) {
    const int16_t k = kByteClass[c];
    if (k >= 0) {
      if (++stored > letters) fail_changed(filename);
      d[p++] = (uint8_t)k;
      const int x = kBase[k];
      if (x >= 0) count_base(*counts, x);
    } else if (k == kHeader) {
      if (n > 0) {
        if (p - s > kMaxChunk) fail_changed(filename);
        if (p > s) {
          sizes[n - 1] = (int32_t)(p - s);
        } else {
          n -= 1;
          std::free(names[n]);
          names[n] = nullptr;
        }
      } else {
        p = 0;
      }
      if (n >= slots) fail_changed(filename);
      starts[n] = p;
      read_name(*r, name);
      if (ids) ids[n] = (int32_t)name.id;
      names[n] = copy_name(name);
      n += 1;
      s = p;
      counts = &in_chunks;
      reset_words(in_chunks);
    }
  }
  in.reset();
  if (stored != letters || (n > 0 && p - s > kMaxChunk)) fail_changed(filename);

  if (n > 0 && p > s) {
    sizes[n - 1] = (int32_t)(p - s);
  } else if (n > 0) {
    n -= 1;
    std::free(names[n]);
    names[n] = nullptr;
  }
  const Counts* total = &in_chunks;
  if (n == 0) {
    // No chunk with letters after a header: the whole file is one chunk
    // named after the file, and every letter belongs to it.
    if (!names) {
      names = static_cast<char**>(xcalloc(1, sizeof(char*), "chunkname", "CreateData()"));
      sizes = static_cast<int32_t*>(xcalloc(1, sizeof(int32_t), "chunksize", "CreateData()"));
      starts = static_cast<int64_t*>(xcalloc(1, sizeof(int64_t), "chunkstart", "CreateData()"));
    }
    names[0] = const_cast<char*>(filename);
    if (idlength && !ids)
      ids = static_cast<int32_t*>(xcalloc(1, sizeof(int32_t), "idlength", "CreateData()"));
    if (ids) ids[0] = (int32_t)std::strcspn(filename, " \t");
    sizes[0] = (int32_t)letters;
    starts[0] = 0;
    n = 1;
    p = letters;
    total = &before_header;
  }
  for (int i = 0; i < 4; ++i) basecount[i] += total->base[i];
  for (int i = 0; i < 64; ++i) tricount[i] += total->tri[i];

  *data = d;
  *size = p;
  *nbchunks = (int32_t)n;
  *chunkname = names;
  *chunksize = sizes;
  *chunkstart = starts;
  if (idlength) *idlength = ids;
  return 0;
}

int chunk_identifier_length(const SeqData& s, int32_t chunk) {
  const int32_t id = s.idlength ? s.idlength[chunk] : 0;
  return id > 0 ? id : (int)std::strlen(s.chunkname[chunk]);
}
