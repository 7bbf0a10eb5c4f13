#pragma once
// (seed + offset) mod n for the curve orders, on 256-bit limbs in constant time: the inputs
// are secrets, and OpenSSL's big numbers take a time, and a length, that follow the value.
// Every limb array that held a secret is wiped before it goes out of scope.
#include <array>
#include <cstdint>

#include <vorn/core/hash.hpp>
#include <vorn/core/secret.hpp>

namespace vorn::crypto::detail {

/// A 256-bit number as four 64-bit limbs, the least significant first.
using limbs = std::array<uint64_t, 4>;

/// Sets `v` to the 32 big-endian bytes at `p`.
inline void from_big_endian(limbs& v, const unsigned char* p) {
  v = {};
  for (int i = 0; i < 32; ++i) v[3 - i / 8] = (v[3 - i / 8] << 8) | p[i];
}

/// Writes `v` as 32 big-endian bytes at `p`.
inline void to_big_endian(const limbs& v, unsigned char* p) {
  for (int i = 0; i < 32; ++i) p[i] = static_cast<unsigned char>(v[3 - i / 8] >> (8 * (7 - i % 8)));
}

/// sum = (a + b) mod n for any a, b below 2^256 and an n above 2^257 / 3 (both curve orders
/// are): a + b < 2^257 < 3n, so two conditional subtractions of n reduce it. Every input runs
/// the same additions, subtractions and masked selections, with no branch or index on them.
inline void add_mod(limbs& sum, const limbs& a, const limbs& b, const limbs& n) {
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 t = static_cast<unsigned __int128>(a[i]) + b[i] + carry;
    sum[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  limbs reduced;
  for (int round = 0; round < 2; ++round) {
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
  vorn::secure_clear(reduced);
}

/// Writes (seed + offset) mod n, all 32 bytes big-endian, at `out`; its registers may spill
/// copies to its frame, which add_mod below wipes.
[[gnu::noinline]] inline void add_mod_in_frame(unsigned char* out, const unsigned char* seed,
                                               const unsigned char* offset, const limbs& n) {
  limbs a, b, sum;
  from_big_endian(a, seed);
  from_big_endian(b, offset);
  add_mod(sum, a, b, n);
  to_big_endian(sum, out);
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

/// (seed + offset) mod n, all 32 bytes big-endian.
inline vorn::sha256 add_mod(const vorn::sha256& seed, const vorn::sha256& offset, const limbs& n) {
  vorn::sha256 out;
  add_mod(reinterpret_cast<unsigned char*>(out.data()),
          reinterpret_cast<const unsigned char*>(seed.data()),
          reinterpret_cast<const unsigned char*>(offset.data()), n);
  return out;
}

}  // namespace vorn::crypto::detail
