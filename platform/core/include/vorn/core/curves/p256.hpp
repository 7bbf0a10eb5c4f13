#pragma once
// The constants of NIST P-256 (secp256r1), written once for the R1 code that computes with them
// directly rather than through OpenSSL. Limbs are least significant first; byte forms
// big-endian.
#include <array>
#include <cstdint>

#include <vorn/core/limbs.hpp>

namespace vorn::curves::p256 {

/// The field prime p = 2^256 - 2^224 + 2^192 + 2^96 - 1.
inline constexpr limbs::u256 prime = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull,
                                      0x0000000000000000ull, 0xFFFFFFFF00000001ull};
/// The group order n.
inline constexpr limbs::u256 order = {0xF3B9CAC2FC632551ull, 0xBCE6FAADA7179E84ull,
                                      0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF00000000ull};
/// floor(n / 2), the bound of a low s.
inline constexpr limbs::u256 half_order = limbs::half(order);
/// n as 32 big-endian bytes.
inline constexpr std::array<unsigned char, 32> order_bytes = limbs::to_bytes(order);

}  // namespace vorn::curves::p256
