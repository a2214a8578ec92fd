// Banded realignment of an alignment's pieces with traceback, and the
// statistics consumer of its columns.
#pragma once
#include <cstdint>
#include "core/records.h"

struct Feature;

void initialise_aligment(int32_t n, Feature* f);
int alignment_stats_MA(const uint8_t* seq1, const uint8_t* seq2, MA* ma, Feature* f);

// The pieces of alignment_stats_MA. sq, ss, sm are the rolling query, subject
// and match trinucleotide states, carried from one piece to the next.
int ungapped_alignment_stats(const uint8_t* seq1, int32_t p, const uint8_t* seq2, int32_t r,
                             int32_t n, uint32_t& sq, uint32_t& ss, uint32_t& sm, MA* ma,
                             Feature* f);
// seq1 [p, p + len1) against seq2 [r, r + len2), both corners fixed, wide band.
int alignment_SG_stats_Border_noflush(const uint8_t* seq1, int32_t p, int32_t len1,
                                      const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                      uint32_t& ss, uint32_t& sm, MA* ma, Feature* f);
// The same with the narrow band around the start diagonal.
int right_alignment_SG_stats_Border(const uint8_t* seq1, int32_t p, int32_t len1,
                                    const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                    uint32_t& ss, uint32_t& sm, MA* ma, Feature* f);
// (p, r) is the anchor: seq1 [p - len1, p) against seq2 [r - len2, r), aligned
// outwards from the anchor; the box start column is always an aligned pair.
int left_alignment_SG_stats_Border(const uint8_t* seq1, int32_t p, int32_t len1,
                                   const uint8_t* seq2, int32_t r, int32_t len2, uint32_t& sq,
                                   uint32_t& ss, uint32_t& sm, MA* ma, Feature* f);
