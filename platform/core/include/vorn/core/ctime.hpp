#pragma once
// Marks for the constant-time check. Built with -DVORN_CTIME=ON and run under valgrind's
// memcheck, a secret marked with `classify` counts as uninitialised memory, so every branch
// and every memory address that depends on it is reported; `declassify` marks a value
// derived from a secret as public at the few places where it legitimately becomes so (a
// validity result that decides a throw, a finished signature, a public key). Without the
// option both compile to nothing.
#include <cstddef>

#ifdef VORN_CTIME
#include <valgrind/memcheck.h>
#endif

namespace vorn::ctime {

/// Marks the `n` bytes at `p` as secret for the check.
inline void classify(const void* p, size_t n) {
#ifdef VORN_CTIME
  VALGRIND_MAKE_MEM_UNDEFINED(p, n);
#else
  (void)p;
  (void)n;
#endif
}

/// Marks the `n` bytes at `p` as public.
inline void declassify(const void* p, size_t n) {
#ifdef VORN_CTIME
  VALGRIND_MAKE_MEM_DEFINED(p, n);
#else
  (void)p;
  (void)n;
#endif
}

/// `v`, marked public: for a result derived from a secret that is about to decide a branch.
template <typename T>
inline T declassify(T v) {
  declassify(&v, sizeof v);
  return v;
}

}  // namespace vorn::ctime
