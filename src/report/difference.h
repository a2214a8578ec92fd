// What the difference-reading forms spell from an alignment's columns: the
// CIGAR with =/X, the cs tag and the edit distance. Two letters are the same
// base when they fold to one letter (case ignored, U as T) other than N, as
// the SAM tools count them: N facing N is a mismatch.
#pragma once
#include <cstdint>
#include <string>

#include "align/columns.h"

bool same_base(uint8_t a, uint8_t b);

// Appends the runs as <length><op>, op one of M, I, D.
void append_cigar(std::string* out, const AlignmentColumns& cols);
// The same with =/X for the aligned pairs.
void append_eqx_cigar(std::string* out, const AlignmentColumns& cols, const uint8_t* seq1,
                      const uint8_t* seq2);

// Appends the cs difference string: ":n" for n same bases (long form:
// "=" and the bases), "*xy" a sequence 2 letter x replaced by the sequence 1
// letter y, "+..." sequence 1 letters against a gap, "-..." sequence 2
// letters against a gap; letters in lower case.
void append_cs(std::string* out, const AlignmentColumns& cols, const uint8_t* seq1,
               const uint8_t* seq2, bool long_form);

// Mismatched columns (by same_base) plus gap columns.
int64_t edit_distance(const AlignmentColumns& cols, const uint8_t* seq1, const uint8_t* seq2);

// Upper-case letter of a code in sequence-reading forms (U written T).
char base_letter(uint8_t code);
