#pragma once
// (seed + offset) mod n for the curve orders, on 256-bit limbs in constant time: the inputs
// are secrets, and OpenSSL's big numbers take a time, and a length, that follow the value.
#include <array>
#include <cstdint>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/limbs.hpp>

namespace vorn::crypto::detail {

/// A 256-bit number as four 64-bit limbs, the least significant first.
using limbs = vorn::limbs::u256;

/// The 32 big-endian bytes of `bytes` as limbs.
inline limbs from_big_endian(const vorn::sha256& bytes) {
  limbs v{};
  vorn::limbs::load_be(reinterpret_cast<const unsigned char*>(bytes.data()), v.data());
  return v;
}

/// `v` as 32 big-endian bytes.
inline vorn::sha256 to_big_endian(const limbs& v) {
  vorn::sha256 bytes;
  vorn::limbs::store_be(v.data(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

/// (a + b) mod n for any a, b below 2^256 and an n above 2^257 / 3 (both curve orders are):
/// a + b < 2^257 < 3n, so two conditional subtractions of n reduce it. Every input runs the
/// same additions, subtractions and masked selections, with no branch or index on them.
inline limbs add_mod(const limbs& a, const limbs& b, const limbs& n) {
  limbs sum;
  uint64_t carry = vorn::limbs::add(a.data(), b.data(), sum.data());
  for (int round = 0; round < 2; ++round) {
    limbs reduced;
    const uint64_t borrow = vorn::limbs::sub(sum.data(), n.data(), reduced.data());
    // carry * 2^256 + sum is at least n exactly when the carry covers the borrow.
    const uint64_t take = 0 - (carry | (borrow ^ 1));
    vorn::limbs::select(take, reduced.data(), sum.data(), sum.data());
    carry = (carry - borrow) & take;
  }
  return sum;
}

/// (seed + offset) mod n, all 32 bytes big-endian.
inline vorn::sha256 add_mod(const vorn::sha256& seed, const vorn::sha256& offset, const limbs& n) {
  return to_big_endian(add_mod(from_big_endian(seed), from_big_endian(offset), n));
}

}  // namespace vorn::crypto::detail
