// An alignment's columns as runs of one kind, left to right: the one
// description behind the PSL blocks, the PAF CIGAR and the MAF texts.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

// 'M': a sequence 1 letter with a sequence 2 letter; 'I': a sequence 1
// letter against a gap; 'D': a sequence 2 letter against a gap. p and r are
// the positions of the run's first column (the next letter on a gap side).
struct ColumnRun {
  char op;
  int32_t length;
  int32_t p, r;
};

struct AlignmentColumns {
  int32_t first1, first2;  // positions of the first column (the next letters on a gap side)
  int32_t end1, end2;      // one past the last letter of each sequence in the columns
  std::vector<ColumnRun> runs;
};

// Function names of the realignment warnings and path buffer failures:
// both, right and left border; path buffer of both and right border.
struct ColumnNames {
  const char* region[3];
  const char* path[2];
};

// Rebuilds the columns of the alignment into `out`, reusing its storage.
void alignment_columns_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                          const ColumnNames& names, AlignmentColumns* out);

// The columns of the whole box, for the forms that spell every letter of
// both ranges: letters of the box that no column holds (a border left out
// because only one sequence had letters there) become gap columns at the ends.
void alignment_box_columns(const uint8_t* seq1, const uint8_t* seq2, const MA* ma,
                           AlignmentColumns* out);

// The score of the columns with the run's matrix and gap costs: each aligned
// pair its substitution score, each run of gap columns the opening cost and
// an extension per further column. A run is counted whichever sequence its
// letters are in, as the realignment's single gap state prices it, so the
// score is the one the realignment's recurrences give these columns.
// Saturates at the 32-bit range.
int32_t columns_score(const uint8_t* seq1, const uint8_t* seq2, const AlignmentColumns& cols);

// The score of the columns the forms show for the alignment (its box
// columns); reuses a per-thread column buffer.
int32_t alignment_score_MA(const uint8_t* seq1, const uint8_t* seq2, const MA* ma);
