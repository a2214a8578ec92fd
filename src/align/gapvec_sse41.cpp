// The vector gap-score kernel for processors with SSE4.1.
#if defined(__x86_64__) || defined(__i386__)
#define GAPVEC_NS gapvec_sse41
#define GAPVEC_TARGET "sse4.1"
#include "align/gapvec_kernel.h"
#endif
