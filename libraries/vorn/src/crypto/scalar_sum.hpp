#pragma once
// (seed + offset) mod n for the curve orders, on 256-bit limbs in constant time: the inputs
// are secrets, and OpenSSL's big numbers take a time, and a length, that follow the value.
#include <array>
#include <cstdint>

#include <vorn/core/hash.hpp>

namespace vorn::crypto::detail {

/// A 256-bit number as four 64-bit limbs, the least significant first.
using limbs = std::array<uint64_t, 4>;

/// The 32 big-endian bytes of `bytes` as limbs.
inline limbs from_big_endian(const vorn::sha256& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  limbs v{};
  for (int i = 0; i < 32; ++i) v[3 - i / 8] = (v[3 - i / 8] << 8) | p[i];
  return v;
}

/// `v` as 32 big-endian bytes.
inline vorn::sha256 to_big_endian(const limbs& v) {
  vorn::sha256 bytes;
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  for (int i = 0; i < 32; ++i) p[i] = static_cast<unsigned char>(v[3 - i / 8] >> (8 * (7 - i % 8)));
  return bytes;
}

/// (a + b) mod n for any a, b below 2^256 and an n above 2^257 / 3 (both curve orders are):
/// a + b < 2^257 < 3n, so two conditional subtractions of n reduce it. Every input runs the
/// same additions, subtractions and masked selections, with no branch or index on them.
inline limbs add_mod(const limbs& a, const limbs& b, const limbs& n) {
  limbs sum;
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 t = static_cast<unsigned __int128>(a[i]) + b[i] + carry;
    sum[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  for (int round = 0; round < 2; ++round) {
    limbs reduced;
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned __int128 t = static_cast<unsigned __int128>(sum[i]) - n[i] - borrow;
      reduced[i] = static_cast<uint64_t>(t);
      borrow = static_cast<uint64_t>(t >> 64) & 1;
    }
    // carry * 2^256 + sum is at least n exactly when the carry covers the borrow.
    const uint64_t take = 0 - (carry | (borrow ^ 1));
    for (int i = 0; i < 4; ++i) sum[i] = (reduced[i] & take) | (sum[i] & ~take);
    carry = (carry - borrow) & take;
  }
  return sum;
}

/// (seed + offset) mod n, all 32 bytes big-endian.
inline vorn::sha256 add_mod(const vorn::sha256& seed, const vorn::sha256& offset, const limbs& n) {
  return to_big_endian(add_mod(from_big_endian(seed), from_big_endian(offset), n));
}

}  // namespace vorn::crypto::detail
