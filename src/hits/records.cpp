// STUB: to be replaced by the real implementation.
#include "hits/records.h"
tuplelist* CreateTupleList() { return nullptr; }
tuplelist* StartTupleList(Feature*, tuple*) { return nullptr; }
tuple* CreateTuple(int32_t, int32_t, int32_t) { return nullptr; }
MA* CreateMA(int32_t, int32_t, int32_t, int32_t, tuplelist*, tuple*, tuple*, tuple*, int32_t, Feature*) { return nullptr; }
void DeleteTupleList(tuplelist**, tuplelist**, tuplelist**) {}
void DeleteTuples(tuplelist*, tuple*, tuple*, tuple*) {}
void PrintTuple(const tuple*) {}
void FreeMA(MA*) {}
