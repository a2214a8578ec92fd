// The comparison report (-d 12): per file, the letters aligned by the
// alignments found, then by their one-to-one part (-B one), with its
// identity, substitutions, indels and breakpoints.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"

struct ComparisonSide {
  int64_t sequences = 0, letters = 0;
  int64_t aligned = 0;             // letters in at least one alignment
  int64_t one_to_one = 0;          // letters in a one-to-one alignment
  int64_t indels = 0;              // gap runs facing this file's letters
  int64_t indel_letters = 0;       // this file's letters against a gap
  int64_t relocations = 0, inversions = 0, translocations = 0;
};

struct ComparisonFigures {
  ComparisonSide side[2];  // first file, second file
  int64_t alignments = 0;  // one-to-one
  int64_t matches2 = 0, columns2 = 0;  // twice the matches and the columns
  int64_t transitions = 0, transversions = 0;
};

// The aligned letters of a list of alignments (on the chunks' forward strands).
void count_aligned(const MA* head, ComparisonFigures* f);
// Every one-to-one figure of a list of one-to-one alignments.
void count_one_to_one(const MA* head, ComparisonFigures* f);

// Takes the figures of the global result list, then makes it one-to-one
// (unless -B one did) and takes the rest: before the result forms.
void prepare_comparison();
void write_comparison(FILE* out);
// The text table and the tab-separated section of the figures.
void write_comparison_figures(FILE* out, const ComparisonFigures& f);
