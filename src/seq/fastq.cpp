// FASTQ reader: each record is a name line starting with '@', sequence
// lines, a line starting with '+', and quality lines read until they hold
// as many characters as the sequence (so a quality line may start with
// '@'). One chunk per record. Like the FASTA reader it reads once, checking
// and storing as it goes.
#include <cstdlib>
#include <vector>

#include "core/fail.h"
#include "seq/textread.h"

namespace textread {
namespace {

struct Pass {
  const char* filename;
  Reader& r;
  Warnings& w;
  Bytes data{"data"};
  Bytes quality{"quality"};
  bool keep_quality;
  Table t;
  int64_t letters = 0;
  // Sequence characters of the current record that are no letter: they
  // have a quality character, which is dropped with them.
  std::vector<int64_t> skipped;
  Name name;

  Pass(const char* f, Reader& in, Warnings& warnings, bool quality_too, bool ids)
      : filename(f), r(in), w(warnings), keep_quality(quality_too) {
    t.with_ids = ids;
  }

  [[noreturn]] void bad(int64_t line) {
    // The warnings still held are the broken record's own: quality read as
    // sequence, most often. The error alone says what is wrong.
    fail_input("* Error : file \"%s\" : malformed FASTQ record on line %ld\n", filename,
               (long)line);
  }

  // `c` is the '@' of the first record, on `line`.
  void run(int c, int64_t line);
};

inline bool line_end(int c) { return c != EOF && kByteClass[c] == kLineEnd; }

void Pass::run(int c, int64_t line) {
  for (;;) {
    // Blanks and empty lines between records.
    for (; c != EOF && (kByteClass[c] == kBlank || kByteClass[c] == kLineEnd); c = next_byte(r))
      if (kByteClass[c] == kLineEnd) line += 1;
    if (c == EOF) return;
    const int64_t record_line = line;
    if (c != '@') bad(record_line);
    if (read_name(r, name) == EOF) bad(record_line);
    line += 1;

    // Sequence lines, up to the '+' line.
    const int64_t start = letters;
    int64_t chars = 0;  // letters and skipped characters: each has a quality
    Letters kind;
    skipped.clear();
    for (c = next_byte(r);; c = next_byte(r)) {
      if (c == EOF || c == '@') bad(record_line);  // cut short, or no '+' line
      if (c == '+') break;
      for (int64_t column = 1; c != EOF && !line_end(c); c = next_byte(r), ++column) {
        const int8_t k = kLetterByte[c];
        if (k >= 0) {
          const int64_t run = take_letters(r, k, data, letters, &kind.odd);
          letters += run;
          chars += run;
          column += run - 1;
          if (letters - start > kMaxChunk) fail_too_large(w, record_line);
        } else if (kByteClass[c] != kBlank) {
          skipped.push_back(chars);
          w.note(c, line, column);
          if (is_ascii_letter(c)) {
            kind.all += 1;
            kind.odd += 1;
          }
          chars += 1;
        }
      }
      if (c == EOF) bad(record_line);
      line += 1;
    }
    const int64_t size = letters - start;
    kind.all += size;
    check_dna(w, kind, record_line);
    do c = next_byte(r);
    while (c != EOF && !line_end(c));

    // Quality lines, until they hold one character per sequence character.
    if (keep_quality && quality.cap < data.cap) reserve_exactly(quality, data.cap);
    uint8_t* q = keep_quality ? quality.p + start : nullptr;
    size_t next_skip = 0;
    for (int64_t got = 0; got < chars;) {
      if (c == EOF) bad(record_line);
      line += 1;
      for (c = next_byte(r); c != EOF && !line_end(c); c = next_byte(r)) {
        if (c >= '!' && c <= '~') {
          if (got == chars) bad(record_line);  // longer than the sequence
          if (next_skip < skipped.size() && skipped[next_skip] == got) next_skip += 1;
          else if (q) *q++ = (uint8_t)c;
          got += 1;
        } else if (kByteClass[c] != kBlank) {
          bad(record_line);
        }
      }
    }

    if (size > 0) {
      if (t.n >= kMaxChunk) {
        w.flush();
        fail_input("* Error : file \"%s\" is too large\n", filename);
      }
      grow(t);
      t.names[t.n] = copy_name(name);
      t.sizes[t.n] = (int32_t)size;
      t.starts[t.n] = start;
      if (t.with_ids) t.ids[t.n] = (int32_t)name.id;
      t.n += 1;
    }
  }
}

}  // namespace

void read_fastq(const char* filename, Reader& r, const Lead& lead, Warnings& w, const Out& out) {
  Pass pass(filename, r, w, out.quality != nullptr, out.idlength != nullptr);
  // Each letter has a quality character, so a valid file holds no more
  // letters than half its bytes; the room of one block more serves the
  // inner loop, which asks for the rest of a block at once.
  const int64_t bound = instream_size_bound(r.in);
  reserve_exactly(pass.data, first_room(bound < 0 ? bound : bound / 2 + kFirstRoom));
  pass.run('@', lead.line);
  if (pass.letters == 0) fail_input("* Error : empty file \"%s\"\n", filename);
  if (out.quality) *out.quality = cut(pass.quality, pass.letters);
  deliver(out, pass.data, pass.letters, pass.t);
}

}  // namespace textread
