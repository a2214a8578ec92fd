// Sequence file reader (multi-FASTA, or FASTQ when the first record starts
// with '@') and the letter code scheme.
#pragma once
#include <cstdint>
#include "core/records.h"


// Code = index in this string; upper case 0..15, lower case 16..31.
extern const char nucleotide_letters[33];
extern const int8_t nucleotide_value[32];
extern int8_t not_indexable[32];  // -l marks the lower-case codes too

// Code of an accepted letter, or -1 for any other byte.
int letter_code(unsigned char c);

// idlength, when given, receives per chunk the length of the name's
// identifier: the header up to its first space or tab. quality, when given,
// receives the quality characters of a FASTQ file as written (one per
// letter, parallel to data), or nullptr for a FASTA file.
int CreateData(const char* filename, uint8_t** data, int64_t* size, int32_t* nbchunks,
               char*** chunkname, int32_t** chunksize, int64_t** chunkstart,
               int64_t* basecount, int64_t* tricount, int32_t** idlength = nullptr,
               uint8_t** quality = nullptr);

// Characters of the chunk's identifier; the whole name when the reader
// recorded none or the header starts with a space.
int chunk_identifier_length(const SeqData& s, int32_t chunk);
