#pragma once
// (seed + offset) mod n for the curve orders, on 256-bit limbs in constant time: the inputs
// are secrets, and OpenSSL's big numbers take a time, and a length, that follow the value.
// Every limb array that held a secret is wiped before it goes out of scope.
#include <array>
#include <cstdint>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/core/limbs.hpp>
#include <vorn/core/secret.hpp>

namespace vorn::crypto::detail {

/// A 256-bit number as four 64-bit limbs, the least significant first.
using limbs = vorn::limbs::u256;

/// sum = (a + b) mod n for any a, b below 2^256 and an n above 2^257 / 3 (both curve orders
/// are): a + b < 2^257 < 3n, so two conditional subtractions of n reduce it. Every input runs
/// the same additions, subtractions and masked selections, with no branch or index on them.
inline void add_mod(limbs& sum, const limbs& a, const limbs& b, const limbs& n) {
  uint64_t carry = vorn::limbs::add(a.data(), b.data(), sum.data());
  limbs reduced;
  for (int round = 0; round < 2; ++round) {
    const uint64_t borrow = vorn::limbs::sub(sum.data(), n.data(), reduced.data());
    // carry * 2^256 + sum is at least n exactly when the carry covers the borrow.
    const uint64_t take = 0 - (carry | (borrow ^ 1));
    vorn::limbs::select(take, reduced.data(), sum.data(), sum.data());
    carry = (carry - borrow) & take;
  }
  vorn::secure_clear(reduced);
}

/// Writes (seed + offset) mod n, all 32 bytes big-endian, at `out`; its registers may spill
/// copies to its frame, which add_mod below wipes.
[[gnu::noinline]] inline void add_mod_in_frame(unsigned char* out, const unsigned char* seed,
                                               const unsigned char* offset, const limbs& n) {
  limbs a{}, b{}, sum;
  vorn::limbs::load_be(seed, a.data());
  vorn::limbs::load_be(offset, b.data());
  add_mod(sum, a, b, n);
  vorn::limbs::store_be(sum.data(), out);
  vorn::secure_clear(a);
  vorn::secure_clear(b);
  vorn::secure_clear(sum);
}

/// Writes (seed + offset) mod n, all 32 bytes big-endian, at `out`, and leaves no copy on
/// the stack.
inline void add_mod(unsigned char* out, const unsigned char* seed, const unsigned char* offset,
                    const limbs& n) {
  add_mod_in_frame(out, seed, offset, n);
  vorn::wipe_stack<512>();
}

}  // namespace vorn::crypto::detail
