#pragma once
// The two curves of the `vorn` tool behind one interface: a trait per curve, the dispatch
// on --curve, and the checked private and public keys of each.
#include <string>
#include <string_view>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/limbs.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/key_files.hpp>
#include <vorn/crypto/r1.hpp>

#include "errors.hpp"
#include "secrets.hpp"

namespace vorn_cli {

/// Which curve a key is of: the key-file module's own.
using curve_id = vorn::crypto::key_files::curve;

struct k1_curve {
  using private_key = vorn::ecc::private_key;
  using public_key = vorn::ecc::public_key;
  static constexpr curve_id id = curve_id::k1;
  static constexpr const char* name = "k1";
  static constexpr const char* title = "secp256k1";
  /// How an error names a key of this curve: "is it a K1 key (--curve k1)?".
  static constexpr const char* key_phrase = "a K1 key (--curve k1)";
  static constexpr const vorn::limbs::u256& order = vorn::curves::secp256k1::order;
  static bool same(const public_key& a, const public_key& b) { return a == b; }
};

struct r1_curve {
  using private_key = vorn::crypto::r1::private_key;
  using public_key = vorn::crypto::r1::public_key;
  static constexpr curve_id id = curve_id::r1;
  static constexpr const char* name = "r1";
  static constexpr const char* title = "P-256";
  static constexpr const char* key_phrase = "an R1 key (--curve r1)";
  static constexpr const vorn::limbs::u256& order = vorn::curves::p256::order;
  static bool same(const public_key& a, const public_key& b) {
    return a.serialize() == b.serialize();
  }
};

/// The curve that is not `C`, for the hint of an error about a key of the wrong curve.
template <typename C>
using other_curve = std::conditional_t<std::is_same_v<C, k1_curve>, r1_curve, k1_curve>;

/// The values --curve takes.
inline constexpr const char* curve_names[] = {"k1", "r1"};

/// Calls `f(k1_curve{})` or `f(r1_curve{})` for the `--curve` value (k1 or r1, either case).
/// Throws input_error for another value.
template <typename F>
auto on_curve(const std::string& value, F&& f) {
  if (value == "k1" || value == "K1") return f(k1_curve{});
  if (value == "r1" || value == "R1") return f(r1_curve{});
  throw input_error("--curve", "must be k1 or r1");
}

/// Calls `f` on the trait of curve `c`.
template <typename F>
auto on_curve(curve_id c, F&& f) {
  if (c == curve_id::k1) return f(k1_curve{});
  return f(r1_curve{});
}

/// True when `s` is below the order of `C`; constant time, the answer public.
template <typename C>
bool below_order(const secret32& s) noexcept {
  uint64_t x[4], difference[4];
  vorn::limbs::load_be(s.data(), x);
  // The subtraction borrows exactly when s < n.
  const uint64_t borrow = vorn::limbs::sub(x, C::order.data(), difference);
  vorn::secure_clear(x);
  vorn::secure_clear(difference);
  return vorn::ctime::declassify(borrow) == 1;
}

/// True when `seed` + `offset` is a multiple of the order of `C`, whose seed key is then no
/// key: the sum is below 2^257, so 0, n or 2n. Constant time, the answer public.
template <typename C>
bool sums_to_multiple_of_order(const secret32& seed, const vorn::sha256& offset) noexcept {
  uint64_t s[4], o[4], sum[4], twice[4];
  vorn::limbs::load_be(seed.data(), s);
  vorn::limbs::load_be(reinterpret_cast<const unsigned char*>(offset.data()), o);
  const uint64_t carry = vorn::limbs::add(s, o, sum);
  // 2n lies above 2^256: its low 256 bits with a carry of 1.
  vorn::limbs::add(C::order.data(), C::order.data(), twice);
  const uint64_t zero[4] = {0, 0, 0, 0};
  const bool low = vorn::equal_in_constant_time(sum, zero, sizeof sum) |
                   vorn::equal_in_constant_time(sum, C::order.data(), sizeof sum);
  const bool high = vorn::equal_in_constant_time(sum, twice, sizeof sum);
  vorn::secure_clear(s);
  vorn::secure_clear(sum);
  // The carry tells whether seed + offset passed 2^256, a bit of the seed: it picks the
  // answer by mask, and only the answer is made public.
  return vorn::ctime::declassify((carry & uint64_t(high)) | ((carry ^ 1) & uint64_t(low))) != 0;
}

/// True when `s` is no private key of `C`: zero, or not below the order.
template <typename C>
bool out_of_range(const secret32& s) noexcept {
  return s.is_zero() || !below_order<C>(s);
}

/// The private key of a secret, checked to be in [1, n) for its curve. Throws input_error
/// naming `where` otherwise.
template <typename C>
typename C::private_key private_key_of(const secret32& s, const std::string& where) {
  if (out_of_range<C>(s))
    throw input_error(where, std::string("not a ") + C::title +
                                 " private key: zero or not below the group order");
  return lend([](const vorn::sha256& d) { return C::private_key::regenerate(d); }, s);
}

/// The secret of a key, out of the digest the library returns it in.
template <typename Key>
secret32 secret_of(const Key& k) {
  return keep(k.get_secret());
}

/// The public key of 33 or 65 bytes that is a point of the curve; throws input_error naming
/// `input`.
template <typename C>
typename C::public_key public_from_bytes(const std::string& input, std::string_view bytes);
/// A public key text that is a point of the curve. Throws input_error naming `input`.
template <typename C>
typename C::public_key parse_public_text(const std::string& input, const std::string& text);
/// A public key given on the command line: its text, or the name of a PEM or DER file of
/// SubjectPublicKeyInfo ('-': standard input). Throws input_error naming `input`.
template <typename C>
typename C::public_key parse_public(const std::string& input, const std::string& value);

/// An uncompressed point: 0x04, X, Y, as the key-file module holds it.
using point65 = vorn::crypto::key_files::point_bytes;
/// The uncompressed point of a public key.
template <typename C>
point65 point_of(const typename C::public_key& k);

}  // namespace vorn_cli
