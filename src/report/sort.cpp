// STUB: to be replaced by the real implementation.
#include "report/sort.h"
static int32_t key_score(const MA*) { return 0; }
const ma_key_fn sort_criterion_keys[9] = {key_score, key_score, key_score, key_score, key_score, key_score, key_score, key_score, key_score};
const ma_key_fn sort_group_keys[9] = {nullptr, nullptr, nullptr, nullptr, key_score, key_score, key_score, key_score, key_score};
void filter_MA_list(Feature*, const uint8_t*, const uint8_t*, const int32_t*) {}
int filter_MA(Feature*, MA*, const uint8_t*, const uint8_t*) { return 0; }
double trinucleotide_entropy(const int32_t[64]) { return 0.0; }
double compute_mutual_information(int32_t**) { return 0.0; }
void radix_sort_MA(MA**, MA**, uint32_t, int) {}
void sort_strand_MA(Feature*) {}
void merge_strand_MA(Feature*, Feature*, MA**, MA**) {}
void MergeSort_MALists(MA**, MA**) {}
