// Input bytes for the reader: a raw source (a file, a pipe or standard
// input), decoded by the codec its first bytes name, read once from the
// start to the end. With threads to spare, a thread of the run's budget
// reads and decodes ahead of the reader.
#include "seq/instream.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "core/budget.h"
#include "core/fail.h"
#include "core/params.h"

namespace {

constexpr size_t kBlock = 1 << 16;

enum class Codec { Unknown, Plain, Gzip, Xz };

// A failure met while reading ahead: it ends the run only when the reader
// gets to it, after every byte before it, as it would without the thread.
struct Deferred {
  std::string message;           // of an input-file error
  const char* variable = nullptr;  // of an allocation failure
};

// Blocks read ahead: kUnits units of the decoder each, kSlots of them.
constexpr size_t kUnits = 8;
constexpr int kSlots = 4;

struct Slot {
  unsigned char bytes[kBlock * kUnits];
  size_t len = 0;
  bool end = false;     // nothing follows these bytes
  bool failed = false;  // `failure` follows them
  Deferred failure;
};

struct Ahead {
  std::mutex m;
  std::condition_variable cv;
  Slot slot[kSlots];
  // Under m: slots filled, and slots the reader is done with; slot
  // `used % kSlots` is the reader's while `holding`.
  uint64_t made = 0, used = 0;
  bool holding = false;
  bool stop = false;
  std::thread thread;
};

}  // namespace

struct InStream {
  const char* name;
  FILE* file;
  bool is_stdin;
  int64_t file_size = -1;  // of a regular file

  Codec codec = Codec::Unknown;
  // Raw bytes not yet handed on: the first block while it is inspected.
  const unsigned char* pending = nullptr;
  size_t pending_len = 0;
  bool raw_end = false;

  z_stream z{};
  bool z_ready = false;
  bool member_open = false;  // a gzip member has begun and not yet ended
  lzma_stream x = LZMA_STREAM_INIT;
  bool x_ready = false;
  bool done = false;

  Ahead* ahead = nullptr;
  bool first_unit = false;  // only the first unit has been handed on
  bool long_input = false;  // the first raw block was a whole one

  unsigned char in[kBlock];
  unsigned char out[kBlock];
};

namespace {

// On the thread ahead failures are deferred, not raised.
thread_local bool on_ahead_thread = false;

[[noreturn]] void fail_text(const std::string& message) {
  if (on_ahead_thread) throw Deferred{message, nullptr};
  fail_input("%s", message.c_str());
}

[[noreturn]] void fail_read(const InStream* s, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "* Error : unable to read \"%s\": %s \n", s->name, what);
  fail_text(text);
}

[[noreturn]] void fail_memory(const char* variable) {
  if (on_ahead_thread) throw Deferred{std::string(), variable};
  fail_allocation(variable, "instream_next()");
}

// Next raw bytes of the source, read into `into` (room for kBlock) unless
// they are the pending ones; 0 at its end.
size_t raw_next(InStream* s, const unsigned char** b, unsigned char* into) {
  if (s->pending_len) {
    *b = s->pending;
    const size_t n = s->pending_len;
    s->pending_len = 0;
    return n;
  }
  if (s->raw_end) return 0;
  errno = 0;
  const size_t n = std::fread(into, 1, kBlock, s->file);
  if (n == 0) {
    if (std::ferror(s->file)) {
      char text[512];
      std::snprintf(text, sizeof text, "* Error : unable to read \"%s\": errno = %d \n", s->name,
                    errno);
      fail_text(text);
    }
    s->raw_end = true;
    return 0;
  }
  *b = into;
  return n;
}

bool starts_with(const unsigned char* b, size_t n, const char* magic, size_t m) {
  return n >= m && std::memcmp(b, magic, m) == 0;
}

void start_gzip(InStream* s) {
  if (!s->z_ready) {
    // 15 + 16: a window of 32 KB, gzip headers and trailers only.
    if (inflateInit2(&s->z, 15 + 16) != Z_OK) fail_memory("z_stream");
    s->z_ready = true;
  } else {
    inflateReset(&s->z);
  }
  s->z.avail_in = 0;
  s->member_open = false;
}

void start_xz(InStream* s) {
  // Concatenated streams and stream padding are part of the format; no
  // memory limit, as a genome compressed with a large dictionary is valid.
  const lzma_ret r = lzma_stream_decoder(&s->x, UINT64_MAX, LZMA_CONCATENATED);
  if (r != LZMA_OK) fail_memory("lzma_stream");
  s->x_ready = true;
  s->x.avail_in = 0;
}

// Chooses the codec from the first raw block, which stays pending.
void detect(InStream* s) {
  const unsigned char* b = nullptr;
  const size_t n = raw_next(s, &b, s->in);
  s->pending = b;
  s->pending_len = n;
  if (starts_with(b, n, "\x1f\x8b", 2)) {
    s->codec = Codec::Gzip;
  } else if (starts_with(b, n, "\xfd" "7zXZ\0", 6)) {
    s->codec = Codec::Xz;
  } else if (starts_with(b, n, "\x5d\0", 2)) {
    // The usual header of the legacy .lzma format; no text file starts so.
    fail_read(s, "lzma-alone (.lzma) data, only gzip and xz are read");
  } else if (starts_with(b, n, "BZh", 3) && n >= 10 && std::memcmp(b + 4, "1AY&SY", 6) == 0) {
    fail_read(s, "bzip2 data, only gzip and xz are read");
  } else if (starts_with(b, n, "\x28\xb5\x2f\xfd", 4)) {
    fail_read(s, "zstd data, only gzip and xz are read");
  } else {
    s->codec = Codec::Plain;
  }
  if (s->codec == Codec::Gzip) start_gzip(s);
  if (s->codec == Codec::Xz) start_xz(s);
}

size_t next_gzip(InStream* s, unsigned char* out) {
  z_stream& z = s->z;
  z.next_out = out;
  z.avail_out = kBlock;
  while (z.avail_out == kBlock) {
    if (z.avail_in == 0) {
      const unsigned char* b = nullptr;
      const size_t n = raw_next(s, &b, s->in);
      if (n == 0) {
        if (s->member_open) fail_read(s, "truncated gzip data (unexpected end of file)");
        break;
      }
      z.next_in = const_cast<unsigned char*>(b);
      z.avail_in = (uInt)n;
    }
    s->member_open = true;
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      // The next bytes, if any, must be another member (bgzip, cat a.gz b.gz).
      inflateReset(&z);
      s->member_open = false;
    } else if (r == Z_MEM_ERROR) {
      fail_memory("z_stream");
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      char what[160];
      std::snprintf(what, sizeof what, "corrupt gzip data (%s)", z.msg ? z.msg : "inflate error");
      fail_read(s, what);
    }
  }
  return kBlock - z.avail_out;
}

size_t next_xz(InStream* s, unsigned char* out) {
  lzma_stream& x = s->x;
  x.next_out = out;
  x.avail_out = kBlock;
  while (x.avail_out == kBlock && !s->done) {
    if (x.avail_in == 0 && !s->raw_end) {
      const unsigned char* b = nullptr;
      x.avail_in = raw_next(s, &b, s->in);
      x.next_in = b;
    }
    const lzma_ret r = lzma_code(&x, s->raw_end && x.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    switch (r) {
      case LZMA_OK: break;
      case LZMA_STREAM_END: s->done = true; break;
      case LZMA_MEM_ERROR: fail_memory("lzma_stream");
      case LZMA_MEMLIMIT_ERROR: fail_read(s, "xz data needs more memory than allowed");
      case LZMA_FORMAT_ERROR: fail_read(s, "corrupt xz data (not in the .xz format)");
      case LZMA_OPTIONS_ERROR: fail_read(s, "xz data with unsupported options");
      case LZMA_BUF_ERROR: fail_read(s, "truncated xz data (unexpected end of file)");
      default: fail_read(s, "corrupt xz data");
    }
  }
  return kBlock - x.avail_out;
}

bool stdin_closed_at_start = false;

}  // namespace

void instream_guard_stdin() {
  if (fcntl(0, F_GETFD) != -1) return;
  stdin_closed_at_start = true;
  const int fd = open("/dev/null", O_RDONLY);  // the lowest free number: 0
  if (fd > 0) close(fd);
}

InStream* instream_open(const char* name) {
  const bool is_stdin = std::strcmp(name, "-") == 0;
  FILE* f = nullptr;
  if (is_stdin) {
    // fd 0 closed, or (without the guard) taken since by a file opened here.
    const int flags = fcntl(0, F_GETFL);
    if (stdin_closed_at_start || flags == -1 || (flags & O_ACCMODE) == O_WRONLY)
      fail_input("* Error : unable to read \"%s\": standard input is closed \n", name);
    if (isatty(0))
      fail_input("* Error : unable to read \"%s\": standard input is a terminal \n", name);
    f = stdin;
  } else {
    f = std::fopen(name, "r");
    if (!f) fail_input("* Error : unable to open \"%s\": errno = %d \n", name, errno);
    // A directory opens as a stream on Linux but holds no letters to read.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode))
      fail_input("* Error : unable to open \"%s\": errno = %d \n", name, EISDIR);
  }
  InStream* s = new (std::nothrow) InStream;
  if (!s) fail_allocation("instream", "instream_open()");
  s->name = name;
  s->file = f;
  s->is_stdin = is_stdin;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    s->file_size = (int64_t)st.st_size;
    // One pass from start to end: a larger read-ahead pays.
    posix_fadvise(fileno(f), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return s;
}

namespace {

// The next unit of bytes, the one the reader gets without a thread ahead:
// at *bytes, or written at `out` (room for kBlock) when it is given.
size_t next_unit(InStream* s, const unsigned char** bytes, unsigned char* out) {
  switch (s->codec) {
    case Codec::Gzip: *bytes = out ? out : s->out; return next_gzip(s, out ? out : s->out);
    case Codec::Xz: *bytes = out ? out : s->out; return next_xz(s, out ? out : s->out);
    default: {
      const size_t n = raw_next(s, bytes, out ? out : s->in);
      if (out && n > 0 && *bytes != out) std::memcpy(out, *bytes, n);  // the pending first block
      return n;
    }
  }
}

// The thread ahead: fills the slots in turn with whole units, so that the
// reader meets the bytes and a failure in the order it would without it.
void read_ahead(InStream* s) {
  Ahead& a = *s->ahead;
  on_ahead_thread = true;
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(a.m);
      BudgetWait(a.cv, lock, [&a] { return a.stop || a.made - a.used < (uint64_t)kSlots; });
      if (a.stop) return;
      slot = &a.slot[a.made % kSlots];
    }
    slot->len = 0;
    try {
      while (slot->len + kBlock <= sizeof slot->bytes) {
        const unsigned char* b = nullptr;
        const size_t n = next_unit(s, &b, slot->bytes + slot->len);
        if (n == 0) {
          slot->end = true;
          break;
        }
        slot->len += n;
      }
    } catch (const Deferred& d) {
      slot->failed = true;
      slot->failure = d;
    }
    const bool last = slot->end || slot->failed;
    {
      std::lock_guard<std::mutex> lock(a.m);
      a.made += 1;
    }
    a.cv.notify_all();
    if (last) return;
  }
}

// Ends the run with the failure the thread ahead met, once it has ended.
[[noreturn]] void raise(InStream* s, std::unique_lock<std::mutex>& lock, Deferred d) {
  lock.unlock();
  BudgetJoin(s->ahead->thread);
  if (d.variable) fail_allocation(d.variable, "instream_next()");
  fail_input("%s", d.message.c_str());
}

size_t next_ahead(InStream* s, const unsigned char** bytes) {
  Ahead& a = *s->ahead;
  std::unique_lock<std::mutex> lock(a.m);
  if (a.holding) {
    const Slot& held = a.slot[a.used % kSlots];
    if (held.failed) raise(s, lock, held.failure);
    if (held.end) return 0;
    a.used += 1;
    a.holding = false;
    a.cv.notify_all();
  }
  BudgetWait(a.cv, lock, [&a] { return a.made > a.used; });
  a.holding = true;
  const Slot& slot = a.slot[a.used % kSlots];
  if (slot.len == 0) {
    if (slot.failed) raise(s, lock, slot.failure);
    return 0;
  }
  *bytes = slot.bytes;
  return slot.len;
}

}  // namespace

size_t instream_next(InStream* s, const unsigned char** bytes) {
  if (s->ahead) return next_ahead(s, bytes);
  if (s->codec == Codec::Unknown) {
    detect(s);
    s->first_unit = true;
    s->long_input = s->pending_len == kBlock;
  } else if (s->first_unit) {
    s->first_unit = false;
    // With threads to spare, the decoding (or the reading of a plain file)
    // runs beside the reader's checks from the second unit on: a glance at
    // the first bytes starts no thread, nor does a file of one block.
    // KELP_READ_AHEAD is a test switch: 0 never, 1 whatever the size.
    const char* force = std::getenv("KELP_READ_AHEAD");
    const bool wanted = force && *force ? std::strcmp(force, "1") == 0 : s->long_input;
    if (gp_threads > 1 && wanted) {
      s->ahead = new (std::nothrow) Ahead;
      if (!s->ahead) fail_allocation("read_ahead", "instream_next()");
      try {
        s->ahead->thread = BudgetThread(read_ahead, s);
      } catch (const std::system_error&) {
        fail_thread();
      }
      return next_ahead(s, bytes);
    }
  }
  return next_unit(s, bytes, nullptr);
}

int64_t instream_size_bound(InStream* s) {
  if (s->codec == Codec::Unknown) return -1;
  return s->codec == Codec::Plain ? s->file_size : -1;
}

void instream_close(InStream* s) {
  if (!s) return;
  if (s->ahead) {
    {
      std::lock_guard<std::mutex> lock(s->ahead->m);
      s->ahead->stop = true;
    }
    s->ahead->cv.notify_all();
    if (s->ahead->thread.joinable()) BudgetJoin(s->ahead->thread);
    delete s->ahead;
  }
  if (s->z_ready) inflateEnd(&s->z);
  if (s->x_ready) lzma_end(&s->x);
  if (s->file && !s->is_stdin) std::fclose(s->file);
  delete s;
}
