#pragma once
// The constants of secp256k1 (y^2 = x^3 + 7 over the prime field p), written once for every
// piece of code that needs them: the curve layer's field and scalar arithmetic, its nonces,
// and the K1 seed arithmetic. Limbs are least significant first; byte forms big-endian.
#include <array>
#include <cstdint>

#include <vorn/core/limbs.hpp>

namespace vorn::curves::secp256k1 {

/// The field prime p = 2^256 - 2^32 - 977.
inline constexpr limbs::u256 prime = {0xFFFFFFFEFFFFFC2Full, 0xFFFFFFFFFFFFFFFFull,
                                      0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull};
/// 2^256 - p = 2^32 + 977, which folds a product's high half back into the field.
inline constexpr uint64_t prime_complement = 0x1000003D1ull;

/// The group order n.
inline constexpr limbs::u256 order = {0xBFD25E8CD0364141ull, 0xBAAEDCE6AF48A03Bull,
                                      0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull};
/// 2^256 - n (below 2^129), which folds a product's high half back modulo n.
inline constexpr limbs::u256 order_complement = limbs::complement(order);
/// floor(n / 2), the bound of a low s.
inline constexpr limbs::u256 half_order = limbs::half(order);
/// n as 32 big-endian bytes.
inline constexpr std::array<unsigned char, 32> order_bytes = limbs::to_bytes(order);

static_assert(limbs::complement(prime)[0] == prime_complement && limbs::complement(prime)[1] == 0 &&
              limbs::complement(prime)[3] == 0);
static_assert(order_complement[2] == 1 && order_complement[3] == 0);

}  // namespace vorn::curves::secp256k1
