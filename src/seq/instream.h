// The bytes of one input file as the reader sees them: plain, or
// decompressed from gzip (bgzip and concatenated members included) or xz,
// recognised by the first bytes, never by the name. "-" is standard input.
// A stream is read once, from start to end: pipes and standard input are
// never held in memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct InStream;

// First thing in main: a closed standard input is noted and its descriptor
// given to /dev/null, so that no file this process opens takes its number
// (and reads as standard input).
void instream_guard_stdin();

// `name` is kept by reference and used in messages. A file that cannot be
// opened ends the process with the input-file error.
InStream* instream_open(const char* name);
// Points *bytes at the next bytes and returns their count; 0 at the end.
// Unreadable, corrupt or truncated data ends the process with the
// "unable to read" input-file error.
size_t instream_next(InStream* s, const unsigned char** bytes);
// At most how many bytes the whole stream gives, once the first bytes have
// been asked for: the size of a plain regular file; -1 when it is not known
// before the end (compressed data, pipes, terminals).
int64_t instream_size_bound(InStream* s);
void instream_close(InStream* s);
