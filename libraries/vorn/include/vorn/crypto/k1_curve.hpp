#pragma once
// The secp256k1 group and its order as cached values, and the byte helpers that build
// key-derivation messages.
#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/crypto/openssl_handles.hpp>

namespace vorn::ecc::detail {

/// The OpenSSL group of secp256k1, made on first use and kept until exit. Throws
/// vorn::exception "OpenSSL could not make the secp256k1 group" when OpenSSL fails (out of
/// memory); nothing is kept then, and the next call tries again.
[[nodiscard]] const vorn::ec_group& get_curve();
/// The group order n, 32 bytes big-endian, computed afresh. Throws as get_curve, and
/// assert_exception when OpenSSL cannot give the order.
[[nodiscard]] vorn::sha256 _get_curve_order();
/// n, computed once; a failed computation is not cached. Throws as _get_curve_order.
[[nodiscard]] const vorn::sha256& get_curve_order();
/// n / 2 rounded down, 32 bytes big-endian, computed afresh. Throws as _get_curve_order.
[[nodiscard]] vorn::sha256 _get_half_curve_order();
/// n / 2, computed once. Throws as _get_curve_order.
[[nodiscard]] const vorn::sha256& get_half_curve_order();

/// Bytes 0-31 of `h`.
[[nodiscard]] vorn::sha256 _left(const vorn::sha512& h);
/// Bytes 32-63 of `h`.
[[nodiscard]] vorn::sha256 _right(const vorn::sha512& h);
/// Writes `i` big-endian into the 4 bytes at `*dest` and advances `*dest` past them.
void _put(unsigned char** dest, unsigned int i);
/// `first`, the 32 bytes at `key`, then `i` as 4 bytes big-endian (two's complement).
[[nodiscard]] vorn::array<char, 37> _derive_message(char first, const char* key, int i);
/// The 33 bytes of a compressed key, then `i` as 4 bytes big-endian.
[[nodiscard]] vorn::array<char, 37> _derive_message(const vorn::array<char, 33>& key, int i);

}  // namespace vorn::ecc::detail
