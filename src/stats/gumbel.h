// Karlin-Altschul statistics of local alignment scores.
#pragma once
#include <cstdint>

// Declares the score statistics as a chain: letter and triplet counts come in as two rows, lambda
// is computed from pair probabilities, K needs that lambda, and both feed E-value, bit score and
// score threshold.
void computeFrequencies(int64_t basecount[2][4]);
void computePairProbabilities();
void computeWordMutationProbabilities(int64_t tricount[2][64]);
int AdjustMatrixToComposition();
double computeLambda(double** pair_probabilities);
double computeK(double** pair_probabilities, double lambda);
double computeEvalue(double K, double lambda, double m, double n, int32_t score);
double computeBitScore(double K, double lambda, int32_t score);
int32_t computeScoreThreshold(double K, double lambda, double m, double n, double E);
double computeTripletProbability(int32_t a, int32_t b, int32_t c);
