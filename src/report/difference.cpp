/*
 * Spells an alignment's column runs as text or counts their differences. Each function walks the
 * runs once in order, using p to index sequence 1 and r to index sequence 2. Pairs are judged
 * through one shared letter table, so the =/X CIGAR, the cs string and the edit distance agree on
 * what a mismatch is.
 */
#include "report/difference.h"

#include <cstdio>

namespace {

// Letter codes 0..15 (case dropped); U stands for T, as every reader of
// BAM's four-bit letters takes it.
constexpr char kUpper[] = "ACGTRYNTKWSMVHDB";
constexpr int kN = 6;

char lower_letter(uint8_t code) {
  const char c = kUpper[code & 15];
  return (char)(c + ('a' - 'A'));
}

void append_number(std::string* out, int64_t v) {
  // Room for the longest 64-bit value: 19 digits, a sign and the terminator.
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", (long long)v);
  out->append(text, (size_t)n);
}

}  // namespace

char base_letter(uint8_t code) { return kUpper[code & 15]; }

bool same_base(uint8_t a, uint8_t b) {
  const char x = kUpper[a & 15];
  // Letters are compared, not codes, so codes 3 and 7 (both T) match. Testing a alone for N is
  // enough, since b has the same letter by then.
  return x == kUpper[b & 15] && (a & 15) != kN;
}

void append_cigar(std::string* out, const AlignmentColumns& cols) {
  for (const ColumnRun& run : cols.runs) {
    append_number(out, run.length);
    out->push_back(run.op);
  }
}

void append_eqx_cigar(std::string* out, const AlignmentColumns& cols, const uint8_t* seq1,
                      const uint8_t* seq2) {
  char op = 0;
  int64_t length = 0;
  // Lengthens the open run while the operation repeats, else writes it and opens the next. Five
  // pairs with only the third differing give 2=1X2=.
  auto emit = [&](char next, int64_t n) {
    if (next == op) {
      length += n;
      return;
    }
    if (length > 0) {
      append_number(out, length);
      out->push_back(op);
    }
    op = next;
    length = n;
  };
  for (const ColumnRun& run : cols.runs) {
    if (run.op != 'M') {
      emit(run.op, run.length);
      continue;
    }
    for (int32_t k = 0; k < run.length; ++k)
      emit(same_base(seq1[run.p + k], seq2[run.r + k]) ? '=' : 'X', 1);
  }
  // No real operation is 0, so this writes the last run; with no columns it writes nothing.
  emit(0, 0);
}

void append_cs(std::string* out, const AlignmentColumns& cols, const uint8_t* seq1,
               const uint8_t* seq2, bool long_form) {
  int64_t same = 0;  // identical bases not yet written (short form)
  auto flush_same = [&]() {
    if (same == 0) return;
    out->push_back(':');
    append_number(out, same);
    same = 0;
  };
  bool in_same = false;  // long form: an "=" run is open
  for (const ColumnRun& run : cols.runs) {
    if (run.op == 'I' || run.op == 'D') {
      // The pending count must go out before any other operation, or the string would lose its
      // column order.
      flush_same();
      in_same = false;
      out->push_back(run.op == 'I' ? '+' : '-');
      for (int32_t k = 0; k < run.length; ++k)
        out->push_back(run.op == 'I' ? lower_letter(seq1[run.p + k]) : lower_letter(seq2[run.r + k]));
      continue;
    }
    for (int32_t k = 0; k < run.length; ++k) {
      const uint8_t a = seq1[run.p + k], b = seq2[run.r + k];
      if (same_base(a, b)) {
        if (!long_form) {
          ++same;
        } else {
          if (!in_same) out->push_back('=');
          in_same = true;
          out->push_back(kUpper[a & 15]);
        }
        continue;
      }
      flush_same();
      in_same = false;
      out->push_back('*');
      // Sequence 2's letter comes first: ACGT against ACTT gives :2*tg:1, or =AC*tg=T in long
      // form.
      out->push_back(lower_letter(b));
      out->push_back(lower_letter(a));
    }
  }
  flush_same();
}

int64_t edit_distance(const AlignmentColumns& cols, const uint8_t* seq1, const uint8_t* seq2) {
  int64_t d = 0;
  for (const ColumnRun& run : cols.runs) {
    if (run.op != 'M') {
      // A gap counts by its letters, so one of three adds 3.
      d += run.length;
      continue;
    }
    for (int32_t k = 0; k < run.length; ++k)
      if (!same_base(seq1[run.p + k], seq2[run.r + k])) ++d;
  }
  return d;
}
