// Multi-FASTA reader: one pass that checks and stores, then the base and
// word counts of the chunks on the run's threads.
#include "seq/fasta.h"

#include <algorithm>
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
  const Out out{data, size, nbchunks, chunkname, chunksize, chunkstart, basecount, tricount,
                idlength, quality};

  // The first byte past blanks tells the format.
  const Lead lead = read_lead(*r);
  if (lead.c == '@') {
    read_fastq(filename, *r, lead, warnings, out);
    return 0;
  }
  if (lead.c != EOF && kByteClass[lead.c] != kHeader && kByteClass[lead.c] < 0)
    fail_not_sequence(warnings);
  if (quality) *quality = nullptr;

  // One pass: letters are stored as they are checked. Letters before the
  // first header are stored at 0 too, and the first chunk after a header
  // writes over them: they are a chunk only when no chunk after a header
  // holds any, and then nothing wrote over them.
  Bytes d("data");
  // Letters and other bytes give no more letters than bytes.
  reserve_exactly(d, first_room(instream_size_bound(in.get())));
  Table t;
  t.with_ids = idlength != nullptr;
  int64_t line = lead.line, column = lead.column, letters = 0, headers = 0;
  int64_t chunk_letters = 0, chunk_line = 1;  // since the last header, and its line
  int64_t p = 0, s = 0;                       // where the next letter goes; the chunk's start
  Letters chunk;                              // for the DNA test
  Letters preamble;  // the letters before the first header
  bool chunk_after_header = false;  // with letters
  Name name;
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
  // An empty chunk gives its slot, name included, to the next one.
  auto end_entry = [&]() {
    if (p > s) {
      t.sizes[t.n - 1] = (int32_t)(p - s);
    } else {
      t.n -= 1;
      std::free(t.names[t.n]);
      t.names[t.n] = nullptr;
    }
  };
  for (int c = lead.c; c != EOF;) {
    int8_t k = kLetterByte[c];
    if (k >= 0) {
      const int64_t run = take_letters(*r, k, d, p, &chunk.odd);
      p += run;
      letters += run;
      column += run;
      chunk_letters += run;
      if (chunk_letters > kMaxChunk) fail_too_large(warnings, chunk_line);
      c = next_byte(*r);
      continue;
    }
    k = (int8_t)kByteClass[c];
    if (k == kBlank) {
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
      if (t.n > 0) end_entry();
      else p = 0;
      grow(t);
      t.starts[t.n] = p;
      read_name(*r, name);
      if (t.with_ids) t.ids[t.n] = (int32_t)name.id;
      t.names[t.n] = copy_name(name);
      t.n += 1;
      s = p;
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
    c = next_byte(*r);
  }
  in.reset();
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

  // Letters before the first header belong to no chunk once a header
  // follows, so they are left out of `size` and of the base and word counts:
  // the statistics then describe exactly the letters searched.
  if (t.n > 0) end_entry();
  if (t.n == 0) {
    // No chunk with letters after a header: the whole file is one chunk
    // named after the file, and every letter belongs to it.
    grow(t);
    t.names[0] = const_cast<char*>(filename);
    if (t.with_ids) t.ids[0] = (int32_t)std::strcspn(filename, " \t");
    t.sizes[0] = (int32_t)letters;
    t.starts[0] = 0;
    t.n = 1;
    p = letters;
  }
  deliver(out, d, p, t);
  return 0;
}

int chunk_identifier_length(const SeqData& s, int32_t chunk) {
  const int32_t id = s.idlength ? s.idlength[chunk] : 0;
  return id > 0 ? id : (int)std::strlen(s.chunkname[chunk]);
}
