#pragma once
// The residue check's machinery: the secrets it looks for, the allocator that scans each
// block as it is freed, and the run of a call on a painted stack whose dead part is scanned
// afterwards. What runs while a call is watched allocates nothing, keeps its state in
// static storage and, where it scans the stack, is inlined into the function whose stack
// pointer bounds the scan, so that no frame of the check's own lies in the region it reads.
#include <cstddef>
#include <cstdint>

namespace residue {

/// Where a copy was found.
enum class place : uint8_t {
  freed_block,    // a heap block, at the moment it was freed
  dead_stack,     // the stack below the watched call, after it returned
  openssl_stack,  // the stack below an OpenSSL call made during the watched call
  layer_stack     // the stack below a call into the curve layer made during it
};

/// Copies of one secret in one layout and place, seen during a watched call.
struct finding {
  place where;
  const char* secret;  // the name the case gave the secret
  const char* form;    // how its bytes were laid out
  const char* under;   // the wrapped call it was left under, or in progress when freed
  const void* caller;  // freed_block: the code that freed it
  size_t offset;       // of the first piece: into the block, or below the stack pointer
  size_t block_size;   // freed_block only
  unsigned count;      // pieces found
};

/// Forgets the secrets of the previous case.
void clear_secrets();
/// Looks for the `n` bytes at `p` (n a multiple of 8, at most 64) in these layouts: as they
/// are, byte-reversed (little-endian limbs of a big-endian number), with each 8-byte word
/// reversed (big-endian words held as native limbs), and with the words in reverse order;
/// and as lower- and upper-case hex. Any 8 aligned bytes of a layout, found at any address,
/// count, so the last two layouts find what the first two do; of the hex, any 16 digits.
void watch_secret(const char* name, const void* p, size_t n);
/// Looks for the 8 bytes of `v` as a little- and a big-endian number (a committed value).
void watch_value(const char* name, uint64_t v);

/// Runs `fn(arg)` with the allocator's scan on, on a stack painted with a pattern below the
/// caller's frame, and scans that stack after it returns.
void watched(void (*fn)(void*), void* arg);

template <typename F>
void watched(F&& f) {
  watched([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

/// With false, watched() only runs its call: for a first pass that makes the lazy statics.
void enable(bool on);

/// The findings since the last reset.
const finding* findings();
size_t finding_count();
void reset_findings();

/// Runs `f` in a frame of its own and then clears that frame: for a call that passes a secret
/// as a seventh or later argument, which goes on the stack in the caller's frame. Clearing
/// it is the caller's business, as a careful caller would; the callee's frames below are not
/// touched.
template <typename F>
void calling_with_stack_arguments(F&& f);

/// Grows the stack to what the painted runs use, once, at the start of the program.
void reserve_stack();

// --- the inline engine, for the OpenSSL wrappers and the watched run -------------------------

/// Bytes painted and scanned below a watched call, and below a wrapped OpenSSL call.
inline constexpr size_t watched_depth = 256 * 1024;
inline constexpr size_t openssl_depth = 64 * 1024;
inline constexpr uint64_t paint = 0xA5C3A5C3A5C3A5C3ull;

struct needle {
  uint64_t head;          // the first 8 bytes
  unsigned char rest[8];  // hex only: the next 8 digits
  uint8_t length;         // 8, or 16 for hex
  uint16_t secret;        // index into the names
  uint8_t form;           // index into the form names
};

/// The frame of a bracket around a wrapped call: its prologue pushes whatever the caller
/// kept in callee-saved registers, as the wrapped function's own prologue would, so what is
/// found there is charged to the wrapped call.
struct bracket_frame {
  const unsigned char* lo;
  const unsigned char* hi;
  const char* name;
  place where;
};

namespace state {
extern bracket_frame brackets[];
extern size_t bracket_count;
extern needle needles[];
extern size_t needle_count;
extern const char* secret_names[];
extern const char* const form_names[];
extern finding found[];
extern size_t found_count;
extern uint64_t pieces_found;  // every piece recorded, merged or not
extern bool watching;
extern int openssl_depth_now;
extern unsigned char* watched_bottom;
extern unsigned char* watched_top;
extern unsigned char openssl_saved[];
extern bool overflowed;
extern const char* current_call;
}  // namespace state

[[gnu::always_inline]] inline unsigned char* stack_pointer() {
  unsigned char* sp;
  __asm__ volatile("mov %%rsp, %0" : "=r"(sp));
  return sp;
}

[[gnu::always_inline]] inline void record(place where, const needle& n, const char* under,
                                          const void* caller, size_t offset, size_t block_size) {
  ++state::pieces_found;
  for (size_t i = 0; i < state::found_count; ++i) {
    finding& f = state::found[i];
    if (f.where == where && f.secret == state::secret_names[n.secret] &&
        f.form == state::form_names[n.form] && f.under == under) {
      ++f.count;
      return;
    }
  }
  if (state::found_count == 512) {
    state::overflowed = true;
    return;
  }
  state::found[state::found_count++] = finding{where,
                                               state::secret_names[n.secret],
                                               state::form_names[n.form],
                                               under,
                                               caller,
                                               offset,
                                               block_size,
                                               1};
}

/// Scans [lo, hi) for every needle. `origin` and `downward` give the offsets reported: from
/// the start of a block, or below a stack pointer.
[[gnu::always_inline]] inline void scan(const unsigned char* lo, const unsigned char* hi,
                                        place where, const char* under, const void* caller,
                                        const unsigned char* origin, bool downward,
                                        size_t block_size) {
  const size_t count = state::needle_count;
  if (count == 0 || hi - lo < 8) return;
  for (const unsigned char* p = lo; p + 8 <= hi; ++p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
      w |= uint64_t(static_cast<const volatile unsigned char*>(p)[i]) << (8 * i);
    size_t a = 0, b = count;
    while (a < b) {
      const size_t m = (a + b) / 2;
      if (state::needles[m].head < w)
        a = m + 1;
      else
        b = m;
    }
    for (; a < count && state::needles[a].head == w; ++a) {
      const needle& n = state::needles[a];
      if (n.length == 16) {
        if (p + 16 > hi) continue;
        bool same = true;
        for (int i = 0; i < 8; ++i) same &= p[8 + i] == n.rest[i];
        if (!same) continue;
      }
      const size_t offset = downward ? size_t(origin - p) : size_t(p - origin);
      place at = where;
      const char* in = under;
      if (where == place::dead_stack) {
        for (size_t i = state::bracket_count; i-- > 0;) {
          const bracket_frame& f = state::brackets[i];
          if (p >= f.lo && p < f.hi) {
            at = f.where;
            in = f.name;
            break;
          }
        }
      }
      record(at, n, in, caller, offset, block_size);
    }
  }
}

[[gnu::always_inline]] inline void paint_region(unsigned char* lo, unsigned char* hi) {
  for (unsigned char* p = lo; p + 8 <= hi; p += 8) *reinterpret_cast<volatile uint64_t*>(p) = paint;
}

/// The lower end of the region below `sp` that a wrapped OpenSSL call may scan: no deeper
/// than the watched run painted.
[[gnu::always_inline]] inline unsigned char* openssl_floor(unsigned char* sp) {
  unsigned char* lo = sp - openssl_depth;
  return lo < state::watched_bottom ? state::watched_bottom : lo;
}

// The wrapped calls, into OpenSSL or the curve layer: the outermost one on the stack gets
// what is left below it; one made from inside it counts as part of it.

/// True (and the call counted) when a watched call runs and no wrapped call is already on
/// the stack; then openssl_before and openssl_after bracket the call.
[[gnu::always_inline]] inline bool openssl_enter() {
  return state::watching && state::openssl_depth_now++ == 0;
}
/// After a call for which openssl_enter returned false.
[[gnu::always_inline]] inline void openssl_leave_nested() {
  if (state::watching && state::openssl_depth_now > 0) --state::openssl_depth_now;
}

/// Before the outermost wrapped call: saves the stack below `sp` (what earlier calls left
/// there stays theirs) and repaints it.
[[gnu::always_inline]] inline void openssl_before(unsigned char* sp) {
  unsigned char* lo = openssl_floor(sp);
  volatile unsigned char* save = state::openssl_saved;
  for (unsigned char* p = lo; p < sp; ++p) save[p - lo] = *p;
  paint_region(lo, sp);
}

/// Notes the bracket's frame, [sp, frame), for the final scan.
[[gnu::always_inline]] inline void note_bracket(const unsigned char* sp, const unsigned char* frame,
                                                const char* function, place where) {
  if (state::bracket_count < 256)
    state::brackets[state::bracket_count++] = bracket_frame{sp, frame, function, where};
}

/// After it: attributes what the call left below `sp` to `function`, then puts back what
/// was there before.
[[gnu::always_inline]] inline void openssl_after(unsigned char* sp, const char* function,
                                                 place where = place::openssl_stack) {
  unsigned char* lo = openssl_floor(sp);
  scan(lo, sp, where, function, nullptr, sp, true, 0);
  const volatile unsigned char* save = state::openssl_saved;
  for (unsigned char* p = lo; p < sp; ++p) *static_cast<volatile unsigned char*>(p) = save[p - lo];
  --state::openssl_depth_now;
}

namespace state {
extern unsigned char* caller_lo;
extern unsigned char* caller_hi;
}  // namespace state

template <typename F>
[[gnu::noinline]] void in_frame_of_its_own(F& f) {
  state::caller_lo = stack_pointer();
  state::caller_hi = static_cast<unsigned char*>(__builtin_frame_address(0)) + 16;
  f();
}

template <typename F>
void calling_with_stack_arguments(F&& f) {
  in_frame_of_its_own(f);
  // The arguments may be pushed just below the frame's stack pointer as it was on entry.
  for (unsigned char* p = state::caller_lo - 16; p < state::caller_hi; ++p)
    *static_cast<volatile unsigned char*>(p) = 0;
}

}  // namespace residue
