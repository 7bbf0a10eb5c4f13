// The residue check's allocator, loaded into a run of the `vorn` binary (LD_PRELOAD): every
// block freed from start-up to exit is scanned for the secrets the environment names, and
// what is found is written to a report for residue.sh to judge. libcrypto's own frees are
// interposed too, only to note which libcrypto function the binary had called when a block
// was freed, so that a leftover of OpenSSL's is listed with the call that leaves it.
//
// VORN_RESIDUE_WATCH  "name=HEX;name=#DECIMAL;...": secrets of 8 to 64 bytes (a multiple
//                     of 8) in hex, and committed values
// VORN_RESIDUE_REPORT the file the findings are appended to, one a line: secret|form|the
//                     libcrypto call in progress, or -|what freed the block|its size
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "residue.hpp"

namespace {

char watch_text[4096];
const char* const self_name = "libvorn_tool_residue.so";
char report_path[1024];

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "name=value;..." in place: each name ends at its '=', each value at its ';'.
void watch_all() {
  char* p = watch_text;
  while (*p) {
    char* name = p;
    char* equals = std::strchr(p, '=');
    if (!equals) return;
    *equals = 0;
    char* value = equals + 1;
    char* end = std::strchr(value, ';');
    if (end) *end = 0;
    if (value[0] == '#') {
      residue::watch_value(name, std::strtoull(value + 1, nullptr, 10));
    } else {
      unsigned char bytes[64];
      const size_t n = std::strlen(value) / 2;
      for (size_t i = 0; i < n && i < sizeof bytes; ++i)
        bytes[i] =
            static_cast<unsigned char>(hex_value(value[2 * i]) << 4 | hex_value(value[2 * i + 1]));
      residue::watch_secret(name, bytes, n);
      std::memset(bytes, 0, sizeof bytes);
    }
    if (!end) return;
    p = end + 1;
  }
}

// Where libcrypto and this library lie in memory, found once: telling a frame's object by
// its address is cheap, and CRYPTO_free runs thousands of times in one run.
struct span {
  uintptr_t lo = 0, hi = 0;
  bool holds(const void* p) const { return uintptr_t(p) >= lo && uintptr_t(p) < hi; }
};
span crypto_span, self_span;

int note_object(dl_phdr_info* info, size_t, void*) {
  span* s = std::strstr(info->dlpi_name, "libcrypto") ? &crypto_span
            : std::strstr(info->dlpi_name, self_name) ? &self_span
                                                      : nullptr;
  if (!s) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
    if (!s->lo || lo < s->lo) s->lo = lo;
    if (hi > s->hi) s->hi = hi;
  }
  return 0;
}

void report() {
  residue::state::watching = false;
  if (!report_path[0]) return;
  const int fd = open(report_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const residue::finding* f = residue::findings();
  for (size_t i = 0; i < residue::finding_count(); ++i) {
    Dl_info info{};
    const char* lib = "unknown code";
    const char* symbol = "";
    size_t offset = 0;
    if (f[i].caller && dladdr(f[i].caller, &info) && info.dli_fname) {
      lib = std::strrchr(info.dli_fname, '/') ? std::strrchr(info.dli_fname, '/') + 1
                                              : info.dli_fname;
      symbol = info.dli_sname ? info.dli_sname : "";
      offset =
          size_t(static_cast<const char*>(f[i].caller) - static_cast<const char*>(info.dli_fbase));
    }
    // CRYPTO_free ends in a tail call of free(), which then returns into its wrapper here.
    if (std::strcmp(lib, self_name) == 0) {
      lib = "libcrypto.so.3";
      symbol = "CRYPTO_free";
    }
    char line[1024];
    const int n =
        std::snprintf(line, sizeof line, "%s|%s|%s|%s %s+0x%zx|%zu\n", f[i].secret, f[i].form,
                      f[i].under ? f[i].under : "-", symbol, lib, offset, f[i].block_size);
    if (n > 0) (void)!write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  }
  if (residue::state::overflowed) (void)!write(fd, "overflow|||-|0\n", 15);
  close(fd);
}

[[gnu::constructor]] void start() {
  const char* watch = std::getenv("VORN_RESIDUE_WATCH");
  const char* path = std::getenv("VORN_RESIDUE_REPORT");
  if (!watch || !path || std::strlen(watch) >= sizeof watch_text ||
      std::strlen(path) >= sizeof report_path)
    return;
  // The unwinder loads on its first use; that allocates, so it happens before the watch.
  void* frame[1];
  (void)backtrace(frame, 1);
  dl_iterate_phdr(note_object, nullptr);
  std::strcpy(watch_text, watch);
  std::strcpy(report_path, path);
  watch_all();
  // Registered before anything else is, so it runs last at exit: after the program's static
  // objects and OpenSSL's own clean-up have freed what they hold.
  std::atexit(report);
  residue::state::watching = true;
}

// Every block libcrypto frees goes through CRYPTO_free (or its clearing and reallocating
// kin), also from inside libcrypto, whose calls to its own exported functions can be
// interposed. While one runs, the call in progress is the libcrypto function that the
// binary called: the stack is walked up to the first frame outside libcrypto, and the frame
// below it is that function's. A block that the binary hands to CRYPTO_free itself is named
// so, and is the binary's doing, not OpenSSL's.
const char* outermost_openssl_call() {
  void* frames[96];
  const int n = backtrace(frames, 96);
  void* below = nullptr;
  for (int i = 0; i < n; ++i) {
    if (self_span.holds(frames[i])) continue;  // this file's own frames
    if (!crypto_span.holds(frames[i])) break;
    below = frames[i];
  }
  if (!below) return "CRYPTO_free, called by the program itself";
  Dl_info info{};
  return dladdr(below, &info) && info.dli_sname ? info.dli_sname : "a function of libcrypto";
}

// Whether the block at `p` holds the first 8 bytes of any watched piece: asked before the
// stack is walked, which is slow, so that it is walked only for the blocks that the
// allocator is about to report.
bool may_hold_a_secret(const void* p) {
  if (!p) return false;
  const auto* b = static_cast<const unsigned char*>(p);
  const size_t n = malloc_usable_size(const_cast<void*>(p));
  const residue::needle* first = residue::state::needles;
  const residue::needle* last = first + residue::state::needle_count;
  for (size_t i = 0; i + 8 <= n; ++i) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);  // little-endian, as the needles' heads are
    const residue::needle* at = std::lower_bound(
        first, last, w, [](const residue::needle& x, uint64_t v) { return x.head < v; });
    if (at != last && at->head == w) return true;
  }
  return false;
}

template <typename Tag, typename R, typename... A>
R through(void* block, A... args) {
  static const auto real = reinterpret_cast<R (*)(A...)>(dlsym(RTLD_NEXT, Tag::name));
  const char* outer = residue::state::current_call;
  if (residue::state::watching && may_hold_a_secret(block))
    residue::state::current_call = outermost_openssl_call();
  struct leave {
    const char* outer;
    ~leave() { residue::state::current_call = outer; }
  } on_return{outer};
  return real(args...);
}

}  // namespace

#define TOOL_OPENSSL(ret, fn, params, ...)   \
  namespace {                                \
  struct fn##_tag {                          \
    static constexpr const char* name = #fn; \
  };                                         \
  }                                          \
  extern "C" ret fn params { return through<fn##_tag, ret>(p, __VA_ARGS__); }

TOOL_OPENSSL(void, CRYPTO_free, (void* p, const char* file, int line), p, file, line)
TOOL_OPENSSL(void, CRYPTO_clear_free, (void* p, size_t n, const char* file, int line), p, n, file,
             line)
TOOL_OPENSSL(void*, CRYPTO_realloc, (void* p, size_t n, const char* file, int line), p, n, file,
             line)
TOOL_OPENSSL(void*, CRYPTO_clear_realloc,
             (void* p, size_t old_n, size_t n, const char* file, int line), p, old_n, n, file, line)
