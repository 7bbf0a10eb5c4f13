// The residue check's allocator, its table of secrets and the watched run. The allocator
// hands every request to glibc's own functions (glibc supports replacing malloc this way)
// and, while a call is watched, scans each block for the secrets before it goes back.
#include "residue.hpp"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace residue {

namespace state {
bracket_frame brackets[256];
size_t bracket_count = 0;
needle needles[2048];
size_t needle_count = 0;
const char* secret_names[64];
// Pieces of 8 bytes match in any word order, so a layout with the words reversed finds what
// the one in order finds: two layouts cover the four.
const char* const form_names[] = {"as bytes, or big-endian words",
                                  "byte-reversed: little-endian limbs",
                                  "lower-case hex",
                                  "upper-case hex",
                                  "a little-endian number",
                                  "a big-endian number"};
finding found[512];
size_t found_count = 0;
uint64_t pieces_found = 0;
bool watching = false;
int openssl_depth_now = 0;
unsigned char* watched_bottom = nullptr;
unsigned char* watched_top = nullptr;
unsigned char* caller_lo = nullptr;
unsigned char* caller_hi = nullptr;
unsigned char openssl_saved[openssl_depth];
bool overflowed = false;
const char* current_call = nullptr;
}  // namespace state

namespace {

size_t secret_count = 0;
bool enabled = true;

uint64_t little_endian(const unsigned char* p) {
  uint64_t w = 0;
  for (int i = 0; i < 8; ++i) w |= uint64_t(p[i]) << (8 * i);
  return w;
}

void add_needle(const unsigned char* p, size_t length, uint8_t form) {
  if (state::needle_count == sizeof state::needles / sizeof state::needles[0]) std::abort();
  needle n{};
  n.head = little_endian(p);
  if (length == 16) std::memcpy(n.rest, p + 8, 8);
  n.length = static_cast<uint8_t>(length);
  n.secret = static_cast<uint16_t>(secret_count);
  n.form = form;
  // Kept sorted by head, for the scan's binary search.
  size_t i = state::needle_count++;
  while (i > 0 && state::needles[i - 1].head > n.head) {
    state::needles[i] = state::needles[i - 1];
    --i;
  }
  state::needles[i] = n;
}

}  // namespace

void clear_secrets() {
  std::memset(state::needles, 0, sizeof state::needles);
  state::needle_count = 0;
  secret_count = 0;
}

void watch_secret(const char* name, const void* p, size_t n) {
  if (n % 8 || n == 0 || n > 64 || secret_count == 64) std::abort();
  const auto* b = static_cast<const unsigned char*>(p);
  unsigned char layout[64];
  // The bytes in order, and fully reversed; the words of each in the other order give the
  // same pieces.
  for (uint8_t form = 0; form < 2; ++form) {
    for (size_t i = 0; i < n; ++i) layout[i] = form == 0 ? b[i] : b[n - 1 - i];
    for (size_t w = 0; w < n / 8; ++w) add_needle(layout + 8 * w, 8, form);
  }
  static const char lower[] = "0123456789abcdef", upper[] = "0123456789ABCDEF";
  char hex[128];
  for (uint8_t form = 2; form < 4; ++form) {
    const char* digits = form == 2 ? lower : upper;
    for (size_t i = 0; i < n; ++i) {
      hex[2 * i] = digits[b[i] >> 4];
      hex[2 * i + 1] = digits[b[i] & 15];
    }
    for (size_t c = 0; c < 2 * n; c += 16)
      add_needle(reinterpret_cast<const unsigned char*>(hex + c), 16, form);
  }
  std::memset(layout, 0, sizeof layout);
  std::memset(hex, 0, sizeof hex);
  state::secret_names[secret_count++] = name;
}

void watch_value(const char* name, uint64_t v) {
  if (secret_count == 64) std::abort();
  unsigned char le[8], be[8];
  for (int i = 0; i < 8; ++i) {
    le[i] = static_cast<unsigned char>(v >> (8 * i));
    be[7 - i] = le[i];
  }
  add_needle(le, 8, 4);
  add_needle(be, 8, 5);
  state::secret_names[secret_count++] = name;
}

void enable(bool on) { enabled = on; }

const finding* findings() { return state::found; }
size_t finding_count() { return state::found_count; }
void reset_findings() {
  state::found_count = 0;
  state::overflowed = false;
}

[[gnu::noinline]] void watched(void (*fn)(void*), void* arg) {
  if (!enabled) {
    fn(arg);
    return;
  }
  unsigned char* sp = stack_pointer();
  unsigned char* lo = sp - watched_depth;
  state::watched_bottom = lo;
  state::watched_top = sp;
  state::openssl_depth_now = 0;
  state::bracket_count = 0;
  paint_region(lo, sp);
  // The case's setup leaves its secrets in vector registers, which code that saves the whole
  // register file (the dynamic linker's trampolines, for one) would write to the stack.
  if (__builtin_cpu_supports("avx"))
    __asm__ volatile("vzeroall" ::: "memory");
  else
    __asm__ volatile(
        "pxor %%xmm0, %%xmm0\n pxor %%xmm1, %%xmm1\n pxor %%xmm2, %%xmm2\n pxor %%xmm3, %%xmm3\n"
        "pxor %%xmm4, %%xmm4\n pxor %%xmm5, %%xmm5\n pxor %%xmm6, %%xmm6\n pxor %%xmm7, %%xmm7\n"
        "pxor %%xmm8, %%xmm8\n pxor %%xmm9, %%xmm9\n pxor %%xmm10, %%xmm10\n"
        "pxor %%xmm11, %%xmm11\n pxor %%xmm12, %%xmm12\n pxor %%xmm13, %%xmm13\n"
        "pxor %%xmm14, %%xmm14\n pxor %%xmm15, %%xmm15" ::
            : "memory");
  state::watching = true;
  fn(arg);
  state::watching = false;
  // A bracket saves the caller's callee-saved registers (rbp and up to five more, just below
  // its return address), and a caller may hold a secret in one of them across the call. The
  // library's entry points save nothing there, and the layer wipes the frames below, so those
  // slots are the check's own and are repainted before the scan.
  for (size_t i = 0; i < state::bracket_count; ++i) {
    auto* hi = const_cast<unsigned char*>(state::brackets[i].hi) - 8;
    paint_region(hi - 48 < state::brackets[i].lo ? const_cast<unsigned char*>(state::brackets[i].lo)
                                                 : hi - 48,
                 hi);
  }
  scan(lo, sp, place::dead_stack, nullptr, nullptr, sp, true, 0);
}

[[gnu::noinline]] void reserve_stack() {
  // alloca moves the stack pointer, so the kernel maps the pages as the stack grows.
  auto* p = static_cast<volatile unsigned char*>(__builtin_alloca(watched_depth + 64 * 1024));
  for (size_t i = 0; i < watched_depth + 64 * 1024; i += 4096) p[i] = 0;
}

namespace {

void release(void* p, const void* caller) {
  if (p && state::watching) {
    const auto* b = static_cast<const unsigned char*>(p);
    const size_t n = malloc_usable_size(p);
    const uint64_t before = state::pieces_found;
    scan(b, b + n, place::freed_block, state::current_call, caller, b, false, n);
    // A copy is reported once, by the free that left it: wiped here, it cannot ride in the
    // block into a later allocation of the same size and be charged to whoever frees that.
    if (state::pieces_found != before)
      for (size_t i = 0; i < n; ++i) static_cast<volatile unsigned char*>(p)[i] = 0;
  }
  __libc_free(p);
}

}  // namespace

}  // namespace residue

// --- the allocator ------------------------------------------------------------------------

extern "C" {

void* malloc(size_t n) { return __libc_malloc(n); }
void* calloc(size_t count, size_t n) { return __libc_calloc(count, n); }
void free(void* p) { residue::release(p, __builtin_return_address(0)); }

void* realloc(void* p, size_t n) {
  if (!p || !residue::state::watching) return __libc_realloc(p, n);
  // A moving realloc frees the old block: scan it as free does.
  if (n == 0) {
    residue::release(p, __builtin_return_address(0));
    return nullptr;
  }
  void* q = __libc_malloc(n);
  if (!q) return nullptr;
  const size_t old = malloc_usable_size(p);
  std::memcpy(q, p, old < n ? old : n);
  residue::release(p, __builtin_return_address(0));
  return q;
}

void* memalign(size_t alignment, size_t n) { return __libc_memalign(alignment, n); }
void* aligned_alloc(size_t alignment, size_t n) { return __libc_memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace {

void* allocate(size_t n) {
  void* p = __libc_malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocate_aligned(size_t n, std::align_val_t a) {
  void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return __libc_malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return __libc_malloc(n ? n : 1); }
void* operator new(size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return allocate_aligned(n, a); }

void operator delete(void* p) noexcept { residue::release(p, __builtin_return_address(0)); }
void operator delete[](void* p) noexcept { residue::release(p, __builtin_return_address(0)); }
void operator delete(void* p, size_t) noexcept { residue::release(p, __builtin_return_address(0)); }
void operator delete[](void* p, size_t) noexcept {
  residue::release(p, __builtin_return_address(0));
}
void operator delete(void* p, std::align_val_t) noexcept {
  residue::release(p, __builtin_return_address(0));
}
void operator delete[](void* p, std::align_val_t) noexcept {
  residue::release(p, __builtin_return_address(0));
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  residue::release(p, __builtin_return_address(0));
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  residue::release(p, __builtin_return_address(0));
}
