// STUB: to be replaced by the real implementation.
#include "stats/gumbel.h"
void computeFrequencies(int32_t[2][4]) {}
void computePairProbabilities() {}
void computeWordMutationProbabilities(int32_t[2][64]) {}
int AdjustMatrixToComposition() { return 0; }
double computeLambda(double**) { return 0.0; }
double computeK(double**, double) { return 0.0; }
double computeEvalue(double, double, double, double, int32_t) { return 0.0; }
double computeBitScore(double, double, int32_t) { return 0.0; }
int32_t computeScoreThreshold(double, double, double, double, double) { return 0; }
double computeTripletProbability(int32_t, int32_t, int32_t) { return 1.0; }
