// Seed sensitivity model: the chaining tolerances rho and delta.
#pragma once
#include <cstdint>

// Largest rho. Very high mutation rates with heavy seeds would give
// tolerances of millions of positions or more, and delta costs about rho
// squared operations (some tenths of a second at this bound).
constexpr int32_t KELP_MAX_RHO = 16384;

int32_t waiting_time_distrib_2(double p, int32_t k, double alpha);
double* randomwalk_probability_of_pos3(double pi, int32_t n);
int32_t compute_delta(double pi, int32_t rho, double alpha);
double power_int(double x, int32_t n);
