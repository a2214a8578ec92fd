// Filter, sort keys, radix sort and the merges of strand, chunk and global lists.
#pragma once
#include <cstdint>
#include "core/params.h"
#include "core/records.h"

struct Feature;

extern const ma_key_fn sort_criterion_keys[9];  // by units digit of -s
extern const ma_key_fn sort_group_keys[9];      // by tens digit; null for 0..3

void filter_MA_list(Feature* f, const uint8_t* query, const uint8_t* data2,
                    const int64_t* chunkstart2);
int filter_MA(Feature* f, MA* ma, const uint8_t* seq1, const uint8_t* seq2);
double trinucleotide_entropy(const int32_t counts[64]);
double compute_mutual_information(int32_t** counts);
void radix_sort_MA(MA** head, MA** tail, uint32_t mask, int keep_runs);
void sort_strand_MA(Feature* f);
void merge_strand_MA(Feature* fwd, Feature* rev, MA** head, MA** tail);
void MergeSort_MALists(MA** chunk_head, MA** chunk_tail);  // into gv_ma_head / gv_ma_tail
// Sorts the global result list again as the run sorts its alignments:
// per query chunk, in order, each strand's alignments by the strand sort
// (by subject chunk first with a chunk grouping), the strand merge, the
// chunk sort and the merge into the global list. Used when alignments of
// the list have changed; on an unchanged list the order is the same.
void resort_result_list(int32_t query_chunks);
