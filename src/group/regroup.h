// Joining of nearby alignments inside a sliding window.
#pragma once
#include "core/records.h"

struct Feature;

// Regroups the strand's list run by run (a run: consecutive alignments of
// one subject chunk); afterwards the list ends at f->ma_tail.
void regroup_MA_list(Feature* f);
// One pass over the run starting at `first`, with window f->win_size;
// returns the first alignment after the run. f->ma_tail must hold the last
// alignment before the run (null when the run starts the list): absorbed
// alignments are unlinked after it, and it ends as the run's last one kept.
MA* main_regroup(MA* first, Feature* f);
// Expires (and joins where it can) the window's alignments ending before limit.
void window_deleter(int64_t limit, Feature* f);
// Enters an alignment into the queue and its tree node; returns the tree
// element, with fresh link tables when `tables` is set (a join hands over
// tables of its own instead).
list_MA* window_enter(MA* ma, Feature* f, bool tables);
// Empties Q and T at the end of a pass.
void clear_tree(Feature* f);
