// The command line: the option parser and the usage screen. The parser
// writes into the run parameters; nothing below the command line calls it.
#pragma once
#include <cstdint>

// Start-up initialisation: default seeds, matrix, sort keys, progress.
void InitParameters();
// Argument loop, checks after it and the derived fractions.
void ParseArguments(int argc, char** argv);

[[noreturn]] void ShowUsage();
[[noreturn]] void FatalArgumentError(const char* text1, const char* text2, const char* text3);
// The same, its last line closed by `detail` (accepted values, a reason).
[[noreturn]] void FatalArgumentError(const char* text1, const char* text2, const char* text3,
                                     const char* detail);
void ReadIntArgument(int argc, char** argv, int* index, int32_t* target, int32_t min, int32_t max);
void ReadRealArgument(int argc, char** argv, int* index, double* target, double min, double max);
void ReadIntPairArgument(int argc, char** argv, int* index, int32_t* target1, int32_t min1,
                         int32_t max1, int32_t* target2, int32_t min2, int32_t max2);
