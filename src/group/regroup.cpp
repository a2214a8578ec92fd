// STUB: to be replaced by the real implementation.
#include "group/regroup.h"
#include "cli/feature.h"
void regroup_MA_list(Feature* f) { if (f->ma_tail) f->ma_tail->next = nullptr; }
MA* main_regroup(MA*, Feature*) { return nullptr; }
void window_deleter(int32_t, Feature*) {}
void clear_tree(Feature*) {}
