// The process ends through these helpers only, so every message has one
// spelling and every exit flushes what was written before it.
#pragma once
#include <cstddef>

// Flush every output stream.
void flush_all();
// Flush, then end the process at once (no destructors run under live threads).
[[noreturn]] void exit_flushed(int status);

#ifdef KELP_FUZZING
// Fuzz harnesses run many inputs in one process: once armed, an exit throws
// this instead of ending the process. Only the fuzz build has it.
struct KelpExit {
  int status;
};
extern bool gv_exit_throws;
#endif

// "* Allocation Error :"<variable>", function "<function>"\n", exit 1.
// `function` is written as given, e.g. "CreateData()" or "\"Assemble\"()".
[[noreturn]] void fail_allocation(const char* variable, const char* function);
// malloc that ends the process with the allocation message on failure.
void* xmalloc(size_t bytes, const char* variable, const char* function);
void* xcalloc(size_t count, size_t size, const char* variable, const char* function);
// xmalloc for a large area read at random (the scanner's tables and key
// index): on 2 MiB pages where the system grants them, so that a read
// costs fewer address translations.  Freed with free().
void* xmalloc_random_access(size_t bytes, const char* variable, const char* function);

// "* Warning : "<text>" \n" on standard error.
void warning(const char* text);

// Fatal statistics / tree error: "* Error : "<text>" \n", exit 1.
[[noreturn]] void fail_fatal(const char* text);

// Input-file error: the printf-formatted message as given, exit 1.
[[noreturn]] void fail_input(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "ERROR :  cant create thread\nplease use mono-threaded kelp\n", exit 1.
[[noreturn]] void fail_thread();
