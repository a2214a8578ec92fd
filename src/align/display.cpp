#include "align/display.h"

#include <cstdio>
#include <cstring>

#include "align/engine.h"
#include "core/params.h"
#include "core/rundata.h"
#include "seq/fasta.h"

namespace {

constexpr int kBlockColumns = 80;
constexpr int kCells = kBlockColumns + 1;  // the columns and the cell after the last one

// The text block being filled; only the main thread displays alignments.
struct DisplayBlock {
  int n;
  char top[kCells];
  char query[kCells];
  char match[kCells];
  char subject[kCells];
  char bottom[kCells];
};
DisplayBlock gv_display_block{};

void ruler_cell(char* line, int n, char letter, long number) {
  // A 10-digit label is longer than the 10 columns to the next one: the
  // later label is dropped rather than overwriting the earlier one's last digit.
  if (letter != '-' && number % 10 == 0 && number_width(number) + n < kBlockColumns &&
      line[n] == '\0') {
    std::snprintf(line + n, size_t(kCells - n), "|%ld", number);
    return;
  }
  if (line[n] == '\0') line[n] = ' ';
}

// Length of a ruler at flush time: a label running past the last column is
// dropped together with the space before it.
int ruler_length(const char* line, int n) {
  if (line[n] == '\0' || line[n] == ' ') return n;
  int k = n - 1;
  while (k > 0 && line[k] != ' ') --k;
  return k;
}

void write_line(FILE* out, const char* line, int length) {
  std::fwrite(line, 1, size_t(length), out);
  std::fputc('\n', out);
}

struct DisplaySink {
  static constexpr const char* region_name[3] = {"display_alignment_SG_Border_noflush()",
                                                 "display_right_alignment_SG_Border_noflush()",
                                                 "display_left_alignment_SG_Border_noflush()"};
  static constexpr const char* path_name[2] = {"display_alignment_SG_Border_noflush()",
                                               "display_right_alignment_SG_Border_noflush()"};
  const uint8_t* s1;
  const uint8_t* s2;
  bool reverse;
  long Q;  // query chunk length, for forward-strand numbers on the reverse strand

  long qnum(int32_t p) const { return reverse ? Q - p : long(p) + 1; }

  void aligned(int32_t p, int32_t r) {
    const int fx = letter_fold(s1[p]), fy = letter_fold(s2[r]);
    const char m = fx == fy ? '|' : ((fx ^ fy) == 2 ? ':' : '.');
    display_add_column(nucleotide_letters[s1[p]], qnum(p), m, nucleotide_letters[s2[r]],
                       long(r) + 1);
  }
  void gap1(int32_t p, int32_t r, bool) {
    display_add_column(nucleotide_letters[s1[p]], qnum(p), ' ', '-', long(r) + 1);
  }
  void gap2(int32_t p, int32_t r, bool) {
    display_add_column('-', qnum(p), ' ', nucleotide_letters[s2[r]], long(r) + 1);
  }
};

}  // namespace

int number_width(long v) {
  unsigned long m = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  int w = v < 0 ? 2 : 1;
  while (m >= 10) {
    m /= 10;
    ++w;
  }
  return w;
}

void display_add_column(char query_char, long query_number, char match_char, char subject_char,
                        long subject_number) {
  DisplayBlock& b = gv_display_block;
  ruler_cell(b.top, b.n, query_char, query_number);
  ruler_cell(b.bottom, b.n, subject_char, subject_number);
  b.query[b.n] = query_char;
  b.match[b.n] = match_char;
  b.subject[b.n] = subject_char;
  if (++b.n == kBlockColumns) display_flush();
}

void display_flush() {
  DisplayBlock& b = gv_display_block;
  if (b.n == 0) return;
  FILE* out = results_stream();
  write_line(out, b.top, ruler_length(b.top, b.n));
  write_line(out, b.query, b.n);
  write_line(out, b.match, b.n);
  write_line(out, b.subject, b.n);
  write_line(out, b.bottom, ruler_length(b.bottom, b.n));
  std::fputc('\n', out);
  b = DisplayBlock{};
}

int display_alignment_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma) {
  DisplaySink c{seq1, seq2, ma->reverse != 0, long(gv_seq[0].chunksize[ma->query_chunk])};
  rebuild_alignment(seq1, seq2, ma, c);
  display_flush();
  return 0;
}
