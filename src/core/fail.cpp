/*
 * Ends the process on errors and wraps allocation so that callers need no null check. The failure
 * helpers print their message to standard error and then go through exit_flushed. That discards
 * unfinished results files, flushes the streams and leaves by _exit, which would not flush them
 * itself.
 */
#include "core/fail.h"
#include "core/outfile.h"
#include "core/warnings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

void flush_all() { std::fflush(nullptr); }

#ifdef KELP_FUZZING
bool gv_exit_throws = false;
#endif

void exit_flushed(int status) {
  DiscardResultsFiles();
  flush_all();
#ifdef KELP_FUZZING
  if (gv_exit_throws) throw KelpExit{status};
#endif
  _exit(status);
}

// Every failure exits 1: a failed run must never look like a success to a
// calling script.
void fail_allocation(const char* variable, const char* function) {
  std::fprintf(stderr, "* Allocation Error :\"%s\", function \"%s\"\n", variable, function);
  exit_flushed(1);
}

void* xmalloc(size_t bytes, const char* variable, const char* function) {
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) fail_allocation(variable, function);
  return p;
}

void* xmalloc_random_access(size_t bytes, const char* variable, const char* function) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kHuge = size_t(2) << 20;
  void* p = nullptr;
  if (bytes >= kHuge && posix_memalign(&p, kHuge, bytes) == 0) {
    // Only a hint, so its result is ignored. Smaller requests, and a failed aligned allocation,
    // fall through to xmalloc, which reports the error.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
  }
#endif
  return xmalloc(bytes, variable, function);
}

void* xcalloc(size_t count, size_t size, const char* variable, const char* function) {
  void* p = std::calloc(count ? count : 1, size ? size : 1);
  if (!p) fail_allocation(variable, function);
  return p;
}

void warning(const char* text) { write_warning(warning_text(text)); }

void fail_fatal(const char* text) {
  std::fprintf(stderr, "* Error : \"%s\" \n", text);
  exit_flushed(1);
}

void fail_input(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  exit_flushed(1);
}

void fail_thread() {
  std::fputs("ERROR :  cant create thread\n", stderr);
  std::fputs("please use mono-threaded kelp\n", stderr);
  exit_flushed(1);
}
