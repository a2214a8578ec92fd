// Joining of nearby alignments inside a sliding window.
#pragma once
#include "hits/records.h"

struct Feature;

void regroup_MA_list(Feature* f);
MA* main_regroup(MA* first, Feature* f);
void window_deleter(int32_t limit, Feature* f);
void clear_tree(Feature* f);
