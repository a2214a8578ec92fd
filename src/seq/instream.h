// The bytes of one input file as the reader sees them: plain, or
// decompressed from gzip (bgzip and concatenated members included) or xz,
// recognised by the first bytes, never by the name. "-" is standard input,
// kept in memory as it is read so that a second pass can start again.
#pragma once
#include <cstddef>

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
// Back to the first byte, for another pass.
void instream_rewind(InStream* s);
void instream_close(InStream* s);
