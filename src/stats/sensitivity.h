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

// Seed sets (-p auto): columns of an alignment are independent, a match
// with probability p_match, a transition with probability p_transition,
// otherwise a transversion, and a column is broken by an indel with
// probability p_indel; '#' needs a match, '@' a match or a transition, and
// no position of a seed may cover a broken column.
// The (1 - alpha)-quantile, plus 1, of the column at which the first hit
// of any of the `count` patterns ends: for one pattern of k '#' this is
// waiting_time_distrib_2(p_match, k, alpha) when p_indel is 0. Estimated on a fixed
// simulation, so the same arguments always give the same value; at most
// KELP_MAX_RHO.
int32_t seed_set_waiting_time(const char* const* patterns, int32_t count, double p_match,
                              double p_transition, double p_indel, double alpha);
