#pragma once
// Shifts of a byte string read as one big-endian number (byte 0 most significant), from
// `in` to `out`, both `n` bytes. The overloads differ only by pointer type:
// `unsigned char` buffers shift by whole bytes, `char` buffers by bits. Bits and bytes
// shifted out are lost; the vacated end is zero. With n = 0 nothing is read or written.
// `in` and `out` must be distinct for byte shifts and for bit shifts of 8 or more.
#include <cstddef>

namespace vorn::detail {

/// Shifts by `i` bytes towards byte 0; i >= n gives all zeros.
void shift_l(const unsigned char* in, unsigned char* out, size_t n, unsigned int i);
/// Shifts by `i` bytes towards byte n - 1; i >= n gives all zeros.
void shift_r(const unsigned char* in, unsigned char* out, size_t n, unsigned int i);
/// Shifts by `i` bits towards byte 0 (within a byte, towards bit 7).
void shift_l(const char* in, char* out, size_t n, unsigned int i);
/// Shifts by `i` bits towards byte n - 1 (within a byte, towards bit 0), without sign fill.
void shift_r(const char* in, char* out, size_t n, unsigned int i);

}  // namespace vorn::detail
