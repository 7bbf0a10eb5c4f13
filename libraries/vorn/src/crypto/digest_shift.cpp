/*
 * Shifts an n-byte string, first byte most significant, left or right with zero fill. The unsigned
 * char overloads count i in bytes, the char overloads in bits. The latter hand whole bytes to the
 * former, then shift the remaining 0 to 7 bits within the output.
 */
#include <vorn/crypto/digest_shift.hpp>

#include <cstring>

namespace vorn::detail {

void shift_l(const unsigned char* in, unsigned char* out, size_t n, unsigned int i) {
  if (i < n) {
    std::memcpy(out, in + i, n - i);
  } else {
    // Clamping i to n makes the memset below clear the whole output.
    i = static_cast<unsigned int>(n);
  }
  if (i != 0) std::memset(out + (n - i), 0, i);
}

void shift_r(const unsigned char* in, unsigned char* out, size_t n, unsigned int i) {
  if (i < n) {
    std::memcpy(out + i, in, n - i);
  } else {
    i = static_cast<unsigned int>(n);
  }
  if (i != 0) std::memset(out, 0, i);
}

void shift_l(const char* in, char* out, size_t n, unsigned int i) {
  if (n == 0) return;
  auto* o = reinterpret_cast<unsigned char*>(out);
  const auto* src = reinterpret_cast<const unsigned char*>(in);
  if (i >= 8) {
    shift_l(src, o, n, i / 8);
    i %= 8;
    src = o;
  }
  // Goes upward because src may be o: src[p + 1] must still be unshifted when read.
  for (size_t p = 0; p + 1 < n; ++p)
    o[p] = static_cast<unsigned char>((src[p] << i) | (src[p + 1] >> (8 - i)));
  o[n - 1] = static_cast<unsigned char>(src[n - 1] << i);
}

void shift_r(const char* in, char* out, size_t n, unsigned int i) {
  if (n == 0) return;
  auto* o = reinterpret_cast<unsigned char*>(out);
  const auto* src = reinterpret_cast<const unsigned char*>(in);
  if (i >= 8) {
    shift_r(src, o, n, i / 8);
    i %= 8;
    src = o;
  }
  // Goes downward so that src[p - 1] is still unshifted; for i = 12, one byte has moved and 4 bits
  // remain.
  for (size_t p = n - 1; p >= 1; --p)
    o[p] = static_cast<unsigned char>((src[p] >> i) | (src[p - 1] << (8 - i)));
  o[0] = static_cast<unsigned char>(src[0] >> i);
}

}  // namespace vorn::detail
