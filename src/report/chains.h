// Chaining of alignments: colinear alignments of one query chunk, subject
// chunk and strand joined by a score that charges the distance between them.
#pragma once
#include <cstdint>
#include <vector>

// One alignment as the chaining sees it: its ranges on the strand of the
// chain (query positions on the reverse complement for '-') and its score.
struct ChainLink {
  int32_t q0, q1;  // query range, end exclusive
  int32_t t0, t1;  // subject range
  int32_t score;
};

// Scores of chains are held in hundredths, so that the cost per letter of a
// gap stays exact.
constexpr int64_t kChainScoreUnit = 100;

// The cost, in hundredths, of going from `a` to `b` (b starting after a
// ends on both sequences): four matches to open, a hundredth of a match per
// letter skipped on either sequence. `match` is the score of a match.
int64_t chain_gap_cost(const ChainLink& a, const ChainLink& b, int64_t match);

// The score of a match for the gap costs: the largest score of a letter of
// A, C, G or T against itself, held to 1 .. 2^20 so that costs of any gap
// between positions of 32 bits stay within 64 bits.
int64_t chain_match_score();

struct ChainOfLinks {
  int64_t score;                // hundredths: link scores less the gaps between them
  std::vector<int32_t> links;   // indexes into the group, in chain order
};

// Every link of one group in exactly one chain. The links come sorted by
// query start, then subject start (any total order of them gives the same
// chains for the same order). A link follows the predecessor that gives it
// the highest chain score, if that beats the link alone; chains are then
// taken from their best end back, and a chain whose traceback meets links
// already taken keeps its best-scoring tail, the links before it forming
// chains of their own.
std::vector<ChainOfLinks> chain_links(const std::vector<ChainLink>& links, int64_t match);
