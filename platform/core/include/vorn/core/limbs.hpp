#pragma once
// 256-bit numbers as four 64-bit limbs, the least significant first: the carry chains that the
// curve code's field, scalar and seed arithmetic all build on. Nothing here branches on or
// indexes by a value, so secrets may pass through every function.
#include <array>
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

namespace vorn::limbs {

/// A 256-bit number, least significant limb first.
using u256 = std::array<uint64_t, 4>;

/// out = a + b + carry_in; returns the carry out (0 or 1). For limbs of the intrinsic's own
/// type the intrinsic writes them in place; through a copy the carry chains lose a tenth of
/// their speed, so the field arithmetic keeps that type.
inline unsigned char add_carry(unsigned char carry_in, unsigned long long a, unsigned long long b,
                               unsigned long long* out) {
  return _addcarry_u64(carry_in, a, b, out);
}
/// The same for `unsigned long` limbs.
inline unsigned char add_carry(unsigned char carry_in, unsigned long a, unsigned long b,
                               unsigned long* out) {
  unsigned long long r;
  const unsigned char carry = _addcarry_u64(carry_in, a, b, &r);
  *out = r;
  return carry;
}
/// out = a - b - borrow_in; returns the borrow out (0 or 1).
inline unsigned char sub_borrow(unsigned char borrow_in, unsigned long long a, unsigned long long b,
                                unsigned long long* out) {
  return _subborrow_u64(borrow_in, a, b, out);
}
/// The same for `unsigned long` limbs.
inline unsigned char sub_borrow(unsigned char borrow_in, unsigned long a, unsigned long b,
                                unsigned long* out) {
  unsigned long long r;
  const unsigned char borrow = _subborrow_u64(borrow_in, a, b, &r);
  *out = r;
  return borrow;
}

// The functions below take limbs of either 64-bit type: uint64_t or the intrinsics' own.

/// s = a + b; returns the carry out of 2^256. `s` may be `a` or `b`.
template <typename W>
inline uint64_t add(const W* a, const W* b, W* s) {
  unsigned char k = 0;
  for (int i = 0; i < 4; ++i) k = add_carry(k, a[i], b[i], &s[i]);
  return k;
}
/// d = a - b modulo 2^256; returns the borrow (1 when a < b). `d` may be `a` or `b`.
template <typename W>
inline uint64_t sub(const W* a, const W* b, W* d) {
  unsigned char k = 0;
  for (int i = 0; i < 4; ++i) k = sub_borrow(k, a[i], b[i], &d[i]);
  return k;
}
/// r = a where `mask` is all ones, b where it is zero.
template <typename W>
inline void select(std::type_identity_t<W> mask, const W* a, const W* b, W* r) {
  for (int i = 0; i < 4; ++i) r[i] = (a[i] & mask) | (b[i] & ~mask);
}

/// w[0..8) = a·b, row by row: each row a[i]·b is formed as five words, then added in.
template <typename W>
inline void mul_wide(const W* a, const W* b, W* w) {
  for (int i = 0; i < 8; ++i) w[i] = 0;
  for (int i = 0; i < 4; ++i) {
    W lo[4], hi[4];
    for (int j = 0; j < 4; ++j) {
      const unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * b[j];
      lo[j] = static_cast<W>(p);
      hi[j] = static_cast<W>(p >> 64);
    }
    W row[5];
    row[0] = lo[0];
    unsigned char cy = 0;
    for (int j = 1; j < 4; ++j) cy = add_carry(cy, lo[j], hi[j - 1], &row[j]);
    row[4] = hi[3] + cy;  // a high word is at most 2^64 - 2
    cy = 0;
    for (int j = 0; j < 5; ++j) cy = add_carry(cy, w[i + j], row[j], &w[i + j]);
  }
}

/// Reads 32 big-endian bytes.
template <typename W>
inline void load_be(const unsigned char* b, W* x) {
  for (int i = 0; i < 4; ++i) {
    W limb = 0;
    for (int k = 0; k < 8; ++k) limb = (limb << 8) | b[(3 - i) * 8 + k];
    x[i] = limb;
  }
}
/// Writes 32 big-endian bytes.
template <typename W>
inline void store_be(const W* x, unsigned char* b) {
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 8; ++k)
      b[(3 - i) * 8 + k] = static_cast<unsigned char>(x[i] >> (56 - 8 * k));
}

/// The 32 big-endian bytes of `x`, at compile time (for constants).
constexpr std::array<unsigned char, 32> to_bytes(const u256& x) {
  std::array<unsigned char, 32> b{};
  for (int i = 0; i < 32; ++i) b[i] = static_cast<unsigned char>(x[3 - i / 8] >> (8 * (7 - i % 8)));
  return b;
}
/// 2^256 - x, at compile time.
constexpr u256 complement(const u256& x) {
  u256 r{};
  unsigned __int128 borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(0) - x[i] - borrow;
    r[i] = static_cast<uint64_t>(d);
    borrow = (d >> 64) & 1;
  }
  return r;
}
/// x / 2, at compile time.
constexpr u256 half(const u256& x) {
  u256 r{};
  for (int i = 0; i < 4; ++i) r[i] = (x[i] >> 1) | (i < 3 ? x[i + 1] << 63 : 0);
  return r;
}

}  // namespace vorn::limbs
