// The vector gap-score kernel for processors with AVX2: the same 128-bit
// lanes in the three-operand encoding, which saves the register copies.
#if defined(__x86_64__) || defined(__i386__)
#define GAPVEC_NS gapvec_avx2
#define GAPVEC_TARGET "avx2"
#define GAPVEC_WIDE 1  // also the paired calls, on 256-bit registers
#include "align/gapvec_kernel.h"
#endif
