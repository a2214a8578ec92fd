// Alignment text display (output form 1).
#pragma once
#include <cstdint>
#include "core/records.h"

// Writes the columns of the alignment in blocks of 80, each block as a query
// ruler, the query, match and subject lines, a subject ruler and an empty line.
int display_alignment_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma);
// Characters of v written in decimal, the sign included.
int number_width(long v);
// Appends one column to the block, writing the block once it holds 80 columns.
void display_add_column(char query_char, long query_number, char match_char, char subject_char,
                        long subject_number);
// Writes the block if it holds a column, and empties it.
void display_flush();
