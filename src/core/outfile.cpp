#include "core/outfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fail.h"
#include "core/params.h"

namespace {

// The signal handler walks this list while other threads run, so entries
// are complete before they are published and are never freed under it.
struct Entry {
  FILE* f = nullptr;
  std::string name;    // as given on the command line
  std::string target;  // the file renamed over (symbolic links resolved)
  char* temp = nullptr;  // null when written directly
  // Set once the temporary file is renamed or closed for good; relaxed is
  // enough: the handler only skips an unlink that would fail anyway.
  std::atomic<bool> done{false};
  bool created = false;  // written directly, and made by this run
  bool dropped = false;  // replaced by a later -o
  Entry* next = nullptr;
};

// Release on publication, acquire in the handler: it sees whole entries.
std::atomic<Entry*> g_head{nullptr};
Entry* g_tail = nullptr;
int g_count = 0;
bool g_handlers = false;

extern "C" void on_signal(int sig) {
  for (Entry* e = g_head.load(std::memory_order_acquire); e; e = e->next)
    if (e->temp && !e->done.load(std::memory_order_relaxed)) unlink(e->temp);
  _exit(128 + sig);
}

void install_handlers() {
  if (g_handlers) return;
  g_handlers = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

void publish(Entry* e) {
  if (g_tail)
    g_tail->next = e;  // the handler reads `next` only through acquired entries
  else
    g_head.store(e, std::memory_order_release);
  g_tail = e;
  ++g_count;
}

// Names under /dev and /proc stand for devices and descriptors (/dev/stdout
// may be a redirected file the shell holds open): never replace them.
bool written_directly(const char* name) {
  if (std::strncmp(name, "/dev/", 5) == 0 || std::strncmp(name, "/proc/", 6) == 0) return true;
  struct stat st;
  if (lstat(name, &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && stat(name, &st) != 0) return true;  // dangling: created as before
  return !S_ISREG(st.st_mode);
}

// The mode a newly created file would get, or the existing file's own.
mode_t final_mode(const char* target) {
  struct stat st;
  if (stat(target, &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

Entry* open_temporary(const char* name) {
  // A file we may not write is not replaced either.
  if (access(name, F_OK) == 0 && access(name, W_OK) != 0) return nullptr;
  std::string target = name;
  struct stat st;
  if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(name, nullptr);
    if (!real) return nullptr;
    target = real;
    std::free(real);
  }
  std::string pattern = target + ".kelp-XXXXXX";
  char* temp = static_cast<char*>(std::malloc(pattern.size() + 1));
  if (!temp) return nullptr;
  std::memcpy(temp, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(temp);
  if (fd < 0) {
    std::free(temp);
    return nullptr;
  }
  FILE* f = nullptr;
  if (fchmod(fd, final_mode(target.c_str())) != 0 || !(f = fdopen(fd, "w"))) {
    close(fd);
    unlink(temp);
    std::free(temp);
    return nullptr;
  }
  Entry* e = new Entry;
  e->f = f;
  e->name = name;
  e->target = target;
  e->temp = temp;
  return e;
}

[[noreturn]] void fail_write(int err) { FailResultsWrite(err ? std::strerror(err) : "write error"); }

void commit(Entry* e) {
  if (!e->temp || e->done.load(std::memory_order_relaxed)) return;
  errno = 0;
  if (std::fflush(e->f) != 0 || std::ferror(e->f)) fail_write(errno);
  // Durable before it replaces the target: a file system that cannot sync
  // (EINVAL) has nothing more to give.
  if (fsync(fileno(e->f)) != 0 && errno != EINVAL && errno != EROFS) fail_write(errno);
  FILE* f = e->f;
  e->f = nullptr;
  if (std::fclose(f) != 0) fail_write(errno);
  if (rename(e->temp, e->target.c_str()) != 0) fail_write(errno);
  e->done.store(true, std::memory_order_relaxed);
}

}  // namespace

FILE* OpenResultsFile(const char* name) {
  Entry* e = nullptr;
  if (!written_directly(name)) {
    e = open_temporary(name);
    if (e) install_handlers();
  }
  if (!e) {
    // A device, or a file we may write but not replace (its folder is read
    // only): written in place as before.
    struct stat st;
    const bool existed = lstat(name, &st) == 0;
    FILE* f = std::fopen(name, "a");
    if (!f) return nullptr;
    e = new Entry;
    e->f = f;
    e->name = name;
    e->target = name;
    e->created = !existed;
  }
  // Only the last -o names the output: the earlier ones go without a trace.
  DropResultsFiles();
  publish(e);
  return e->f;
}

void DropResultsFiles() {
  for (Entry* e = g_head.load(std::memory_order_relaxed); e; e = e->next) {
    if (e->dropped) continue;
    // Marked done before the unlink, so the signal handler does not repeat it.
    if (e->temp && !e->done.exchange(true, std::memory_order_relaxed)) unlink(e->temp);
    if (e->f) std::fclose(e->f);
    e->f = nullptr;
    if (e->created) unlink(e->name.c_str());  // nothing was written to it
    e->dropped = true;
    --g_count;
  }
}

void FailResultsWrite(const char* reason) {
  std::fprintf(stderr, "* Error : unable to write the results: %s \n", reason);
  exit_flushed(1);
}

int ResultsFileCount() { return g_count; }

ResultsFile ResultsFileAt(int i) {
  Entry* e = g_head.load(std::memory_order_relaxed);
  while (e && e->dropped) e = e->next;
  while (i-- > 0 && e) {
    e = e->next;
    while (e && e->dropped) e = e->next;
  }
  return ResultsFile{e->f, e->name.c_str(), e->temp == nullptr};
}

void FinishResults() {
  FILE* out = results_stream();
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) fail_write(errno);
  // The earlier -o files end up empty; the results come last, so that a
  // file named twice holds them.
  Entry* results = nullptr;
  for (Entry* e = g_head.load(std::memory_order_relaxed); e; e = e->next) {
    if (e->temp && e->f == out)
      results = e;
    else
      commit(e);
  }
  if (results) {
    commit(results);
    gp_output = nullptr;  // closed: nothing is written to it any more
  }
}

void DiscardResultsFiles() {
  for (Entry* e = g_head.load(std::memory_order_relaxed); e; e = e->next)
    if (e->temp && !e->done.exchange(true, std::memory_order_relaxed)) unlink(e->temp);
}

void ResetResultsFiles() {
  DiscardResultsFiles();
  Entry* e = g_head.exchange(nullptr, std::memory_order_acq_rel);
  while (e) {
    Entry* next = e->next;
    if (e->temp) {
      if (e->f) std::fclose(e->f);
      std::free(e->temp);
    }
    delete e;
    e = next;
  }
  g_tail = nullptr;
  g_count = 0;
}
