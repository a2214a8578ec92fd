// The letters an input file will give, estimated before it is read, for
// the memory plan's first bound.
#pragma once
#include <cstdint>

// The decoded size (a plain file's own; an xz file's from its index; a
// gzip file's from its last member when that is believable, otherwise
// three times its compressed size, about the least DNA text packs to)
// times the share of letters in its first 64 KiB. 0 for standard input
// and for names that are not regular files.
int64_t EstimateLetters(const char* name);

// Beyond the `letters` a file gives, what reading it maps at its peak: a
// plain file's letters are reserved at its size; those of compressed data
// or a pipe grow by half at a time, and an xz decoder holds its dictionary.
int64_t ReadingExtraBytes(const char* name, int64_t letters);
