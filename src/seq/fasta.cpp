// STUB: to be replaced by the real implementation.
#include "seq/fasta.h"
const char nucleotide_letters[33] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
const int8_t nucleotide_value[32] = {0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
int8_t not_indexable[32] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                            0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
int letter_code(unsigned char) { return -1; }
int CreateData(const char*, uint8_t**, int32_t*, int32_t*, char***, int32_t**, int32_t**, int32_t*, int32_t*) { return 0; }
