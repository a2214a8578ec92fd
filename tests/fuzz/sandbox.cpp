/*
 * Gives the process a throwaway working folder and closes streams left open between a begin and an
 * end call. The linker's --wrap option routes fopen, fopen64 and fclose through the __wrap_
 * functions, which keep g_open in step while streams come and go. The file helpers use relative
 * names, so sandbox_enter must run first.
 */
#include "sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" FILE* __real_fopen64(const char* path, const char* mode);
extern "C" int __real_fclose(FILE* f);

namespace {

char g_root[4096];
constexpr int kMaxOpen = 512;
FILE* g_open[kMaxOpen];
int g_nopen = 0;
bool g_guarded = false;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

void remove_root() {
  // FTW_DEPTH visits contents before their folder, which can be removed only once empty; FTW_PHYS
  // keeps the walk from following symbolic links.
  if (g_root[0]) nftw(g_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

FILE* track(FILE* f) {
  if (!f || !g_guarded) return f;
  if (g_nopen == kMaxOpen) {
    // With 512 streams tracked, the next open is undone and fails with EMFILE.
    __real_fclose(f);
    errno = EMFILE;
    return nullptr;
  }
  g_open[g_nopen++] = f;
  return f;
}

}  // namespace

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  return track(__real_fopen(path, mode));
}

extern "C" FILE* __wrap_fopen64(const char* path, const char* mode) {
  return track(__real_fopen64(path, mode));
}

extern "C" int __wrap_fclose(FILE* f) {
  for (int i = 0; i < g_nopen; ++i)
    if (g_open[i] == f) {
      // The last entry fills the gap; without this removal sandbox_end would close f a second
      // time.
      g_open[i] = g_open[--g_nopen];
      break;
    }
  return __real_fclose(f);
}

const char* sandbox_enter() {
  const char* tmp = std::getenv("TMPDIR");
  std::snprintf(g_root, sizeof g_root, "%s/kelp-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(g_root) || chdir(g_root) != 0) {
    std::perror("kelp fuzz sandbox");
    std::abort();
  }
  std::atexit(remove_root);
  return g_root;
}

void sandbox_begin() { g_guarded = true; }

void sandbox_end() {
  g_guarded = false;
  while (g_nopen > 0) __real_fclose(g_open[--g_nopen]);
}

void sandbox_remove_files_except(const char* const* keep, size_t n) {
  DIR* d = opendir(".");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    bool kept = false;
    for (size_t i = 0; i < n && !kept; ++i) kept = std::strcmp(e->d_name, keep[i]) == 0;
    if (!kept) unlink(e->d_name);
  }
  closedir(d);
}

void sandbox_write_file(const char* name, const unsigned char* bytes, size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop resumes at done.
    const ssize_t w = write(fd, bytes + done, size - done);
    if (w <= 0) std::abort();
    done += (size_t)w;
  }
  close(fd);
}
