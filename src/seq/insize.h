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
