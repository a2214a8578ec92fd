// FASTQ reader: each record is a name line starting with '@', sequence
// lines, a line starting with '+', and quality lines read until they hold
// as many characters as the sequence (so a quality line may start with
// '@'). One chunk per record. Like the FASTA reader it reads twice: a
// checking and counting pass, then a storing pass.
#include <cstdlib>
#include <vector>

#include "core/fail.h"
#include "seq/textread.h"

namespace textread {
namespace {

// Where the second pass stores, sized by the first.
struct Store {
  uint8_t* data = nullptr;
  uint8_t* quality = nullptr;  // none when the caller does not ask for it
  char** names = nullptr;
  int32_t* sizes = nullptr;
  int64_t* starts = nullptr;
  int32_t* ids = nullptr;
  int64_t letters = 0;
  int64_t chunks = 0;
};

template <bool kStore>
struct Pass {
  const char* filename;
  Reader& r;
  Warnings& w;
  Store* st;
  int64_t letters = 0;
  int64_t chunks = 0;  // records with at least one letter
  Counts counts;
  // Sequence characters of the current record that are no letter: they
  // have a quality character, which is dropped with them.
  std::vector<int64_t> skipped;
  Name name;

  Pass(const char* f, Reader& in, Warnings& warnings, Store* store)
      : filename(f), r(in), w(warnings), st(store) {}

  [[noreturn]] void bad(int64_t line) {
    if constexpr (kStore) fail_changed(filename);
    // The warnings still held are the broken record's own: quality read as
    // sequence, most often. The error alone says what is wrong.
    fail_input("* Error : file \"%s\" : malformed FASTQ record on line %ld\n", filename,
               (long)line);
  }

  // `c` is the '@' of the first record, on `line`.
  void run(int c, int64_t line);
};

inline bool line_end(int c) { return c != EOF && kByteClass[c] == kLineEnd; }

template <bool kStore>
void Pass<kStore>::run(int c, int64_t line) {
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
    reset_words(counts);
    for (c = next_byte(r);; c = next_byte(r)) {
      if (c == EOF || c == '@') bad(record_line);  // cut short, or no '+' line
      if (c == '+') break;
      for (int64_t column = 1; c != EOF && !line_end(c); c = next_byte(r), ++column) {
        const int16_t k = kByteClass[c];
        if (k >= 0) {
          if constexpr (kStore) {
            if (letters >= st->letters) fail_changed(filename);
            st->data[letters] = (uint8_t)k;
            const int x = kBase[k];
            if (x >= 0) count_base(counts, x);
          }
          letters += 1;
          chars += 1;
          kind.odd += kNotPlain[k];
          if (letters - start > kMaxChunk) {
            if constexpr (kStore) fail_changed(filename);
            fail_too_large(w, record_line);
          }
        } else if (k != kBlank) {
          if constexpr (kStore) {
            skipped.push_back(chars);
          } else {
            w.note(c, line, column);
            if (is_ascii_letter(c)) {
              kind.all += 1;
              kind.odd += 1;
            }
          }
          chars += 1;
        }
      }
      if (c == EOF) bad(record_line);
      line += 1;
    }
    const int64_t size = letters - start;
    if constexpr (!kStore) {
      kind.all += size;
      check_dna(w, kind, record_line);
    }
    do c = next_byte(r);
    while (c != EOF && !line_end(c));

    // Quality lines, until they hold one character per sequence character.
    uint8_t* q = kStore && st->quality ? st->quality + start : nullptr;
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
      if constexpr (kStore) {
        if (chunks >= st->chunks) fail_changed(filename);
        st->names[chunks] = copy_name(name);
        st->sizes[chunks] = (int32_t)size;
        st->starts[chunks] = start;
        if (st->ids) st->ids[chunks] = (int32_t)name.id;
      }
      if (++chunks > kMaxChunk) {
        if constexpr (kStore) fail_changed(filename);
        w.flush();
        fail_input("* Error : file \"%s\" is too large\n", filename);
      }
    }
  }
}

}  // namespace

void read_fastq(const char* filename, Reader& r, const Lead& lead, Warnings& w, const Out& out) {
  Pass<false> first(filename, r, w, nullptr);
  first.run('@', lead.line);
  if (first.letters == 0) fail_input("* Error : empty file \"%s\"\n", filename);

  rewind(r);
  const Lead again = read_lead(r);
  if (again.c != '@') fail_changed(filename);
  Store st;
  st.letters = first.letters;
  st.chunks = first.chunks;
  const size_t n = (size_t)st.chunks;
  st.data = static_cast<uint8_t*>(xmalloc((size_t)st.letters, "data", "CreateData()"));
  if (out.quality)
    st.quality = static_cast<uint8_t*>(xmalloc((size_t)st.letters, "quality", "CreateData()"));
  st.names = static_cast<char**>(xcalloc(n, sizeof(char*), "chunkname", "CreateData()"));
  st.sizes = static_cast<int32_t*>(xcalloc(n, sizeof(int32_t), "chunksize", "CreateData()"));
  st.starts = static_cast<int64_t*>(xcalloc(n, sizeof(int64_t), "chunkstart", "CreateData()"));
  if (out.idlength)
    st.ids = static_cast<int32_t*>(xcalloc(n, sizeof(int32_t), "idlength", "CreateData()"));

  Pass<true> second(filename, r, w, &st);
  second.run('@', again.line);
  if (second.letters != st.letters || second.chunks != st.chunks) fail_changed(filename);

  for (int i = 0; i < 4; ++i) out.basecount[i] += second.counts.base[i];
  for (int i = 0; i < 64; ++i) out.tricount[i] += second.counts.tri[i];
  *out.data = st.data;
  *out.size = st.letters;
  *out.nbchunks = (int32_t)st.chunks;
  *out.chunkname = st.names;
  *out.chunksize = st.sizes;
  *out.chunkstart = st.starts;
  if (out.idlength) *out.idlength = st.ids;
  if (out.quality) *out.quality = st.quality;
}

}  // namespace textread
