// STUB: to be replaced by the real implementation.
#include "stats/sensitivity.h"
int32_t waiting_time_distrib_2(double, int32_t, double) { return 0; }
double* randomwalk_probability_of_pos3(double, int32_t) { return nullptr; }
int32_t compute_delta(double, int32_t, double) { return 0; }
double power_int(double, int32_t) { return 1.0; }
