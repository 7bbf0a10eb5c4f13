#pragma once
// secp256k1 ("K1") keys: the private key and its deterministic compact signatures, the
// public key with its encodings, recovery from a signature and base58 text, child keys and
// shared secrets.
//
// Failures throw vorn::assert_exception (a failed check; its message is the check's source
// text followed by ": ") or vorn::exception (plain throws). Keys are plain 32- and 33-byte
// values: a failed operation changes nothing, and const operations are safe to call from
// several threads at once.
#include <cstdint>
#include <string>

#include <openssl/types.h>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/fwd.hpp>
#include <vorn/raw.hpp>

namespace vorn::ecc {

namespace detail {
class private_key_impl;
class public_key_impl;
}  // namespace detail

/// A compressed point: 0x02 or 0x03 (even or odd Y), then X big-endian.
using public_key_data = vorn::array<char, 33>;
/// A 65-byte point: 0x04, X, Y, big-endian, as written; read also in the hybrid form, 0x06
/// or 0x07 by Y's parity, then X, Y.
using public_key_point_data = vorn::array<char, 65>;
/// Header 27 + 4 + recovery id, then r and s, 32 bytes big-endian each.
using compact_signature = vorn::array<unsigned char, 65>;

/// The secret of the empty private key: 32 zero bytes.
extern const vorn::sha256 empty_priv;
/// The bytes of the empty public key: 33 zeros.
extern const public_key_data empty_pub;

class private_key;

/// A K1 public key: its 33-byte compressed form, held inline in a 40-byte buffer (33 rounded
/// up to the 8-byte alignment). The bytes are not checked to be a point on the curve until a
/// curve operation needs them.
class public_key {
 public:
  /// The empty key.
  public_key();
  /// Copies the 33 bytes; never throws.
  public_key(const public_key& o) noexcept;
  /// Copies the 33 bytes: the source keeps its value. Never throws.
  public_key(public_key&& o) noexcept;
  ~public_key();
  /// Copies the 33 bytes; never throws.
  public_key& operator=(const public_key& o) noexcept;
  /// Copies the 33 bytes: the source keeps its value. Never throws.
  public_key& operator=(public_key&& o) noexcept;

  /// The key holding `dat` unchanged.
  public_key(const public_key_data& dat);
  /// The key of a 65-byte point, uncompressed (0x04) or hybrid (0x06 or 0x07, the low bit Y's
  /// parity), stored compressed. A first byte of 0 gives the empty key. Throws
  /// assert_exception "key: " when the bytes are no point on the curve in either form
  /// (another prefix, a coordinate not below p, a hybrid prefix of the wrong parity).
  public_key(const public_key_point_data& dat);
  /// The key that made compact signature `c` of `digest`. Throws vorn::exception "unable to
  /// reconstruct public key from signature" for a header outside 27..34; with
  /// `check_canonical`, assert_exception "is_canonical( c ): signature is not canonical" for a
  /// signature that breaks is_canonical; assert_exception naming the recovery call when no
  /// key matches (r or s zero or not below the order, or no point for the recovery id).
  public_key(const compact_signature& c, const vorn::sha256& digest, bool check_canonical = true);

  /// Same as the 33-byte constructor.
  [[nodiscard]] static public_key from_key_data(const public_key_data& dat);

  /// True unless this is the empty key.
  [[nodiscard]] bool valid() const;
  /// The 33-byte compressed form. Throws assert_exception "my->_key != empty_pub: " for the
  /// empty key.
  [[nodiscard]] public_key_data serialize() const;
  /// The 65-byte uncompressed form. Throws assert_exception for the empty key or for bytes
  /// that are no point.
  [[nodiscard]] public_key_point_data serialize_ecc_point() const;

  /// The key P + d*G, with d the digest read as a big-endian number. Throws assert_exception
  /// for the empty key, or naming the tweak call when d is not below the order, this key is
  /// no point, or the sum is the point at infinity. This key is not changed.
  [[nodiscard]] public_key add(const vorn::sha256& digest) const;
  /// The child for `offset`: add(SHA-256(serialize() || offset)). Throws as serialize and add.
  [[nodiscard]] public_key child(const vorn::sha256& offset) const;

  /// The base58 text of this key and its checksum. Throws assert_exception for the empty key.
  [[nodiscard]] std::string to_base58() const;
  /// The base58 text of the 33 bytes followed by the first four bytes of their SHA-256.
  [[nodiscard]] static std::string to_base58(const public_key_data& key);
  /// The key of a text made by to_base58. Throws assert_exception "s == sizeof(data): " when
  /// the text does not decode to 37 bytes, assert_exception naming the checksum comparison
  /// when the checksum does not match, and vorn::exception for a character outside base58.
  /// The key is not checked to be a point.
  [[nodiscard]] static public_key from_base58(const std::string& b58);

  /// The first four bytes, big-endian, of RIPEMD-160(SHA-256(serialize())). Throws as
  /// serialize.
  [[nodiscard]] unsigned int fingerprint() const;

  /// True when r and s, read as 256-bit numbers, both lie in [2^247, 2^255). Looks at bytes
  /// 1, 2, 33 and 34 only; the header is ignored.
  [[nodiscard]] static bool is_canonical(const compact_signature& c);

  /// Byte-wise comparison of the compressed forms; never throws.
  friend bool operator==(const public_key& a, const public_key& b) noexcept;
  /// The negation of ==; never throws.
  friend bool operator!=(const public_key& a, const public_key& b) noexcept { return !(a == b); }
  /// Byte-wise order of the compressed forms, so that keys can key ordered containers; never
  /// throws.
  friend bool operator<(const public_key& a, const public_key& b) noexcept;

 private:
  friend class private_key;
  vorn::fwd<detail::public_key_impl, 33, double> my;
};

/// A K1 private key: a 32-byte big-endian secret. The secret is not checked when a key is
/// made; one that is zero or not below the group order is refused when it is used.
class private_key {
 public:
  /// The empty key (32 zero bytes).
  private_key();
  /// Takes ownership of `k`, reads its secret with get_secret and frees it on every path.
  /// Throws as get_secret.
  explicit private_key(EC_KEY* k);
  /// Copies the secret; never throws.
  private_key(const private_key& o) noexcept;
  /// Copies the secret: the source keeps it. Never throws.
  private_key(private_key&& o) noexcept;
  /// Wipes the secret.
  ~private_key();
  /// Copies the secret; never throws.
  private_key& operator=(const private_key& o) noexcept;
  /// Copies the secret: the source keeps it. Never throws.
  private_key& operator=(private_key&& o) noexcept;

  /// The key whose secret is `secret`, unchecked.
  [[nodiscard]] static private_key regenerate(const vorn::sha256& secret);
  /// A new random key from OpenSSL. Throws vorn::exception "Unable to generate EC key" or
  /// "ecc key generation error" when OpenSSL fails.
  [[nodiscard]] static private_key generate();
  /// The key (seed + offset) mod n; a sum that is a multiple of n gives the empty key.
  [[nodiscard]] static private_key generate_from_seed(const vorn::sha256& seed,
                                                      const vorn::sha256& offset);

  /// A copy of the secret (32 zero bytes for the empty key).
  [[nodiscard]] vorn::sha256 get_secret() const;
  /// The private number of an OpenSSL key, right-aligned in 32 bytes; null gives 32 zero
  /// bytes. Throws vorn::exception "get private key failed" when the key has no private
  /// number, and one that names the length when the number is longer than 32 bytes (a key
  /// of another curve).
  [[nodiscard]] static vorn::sha256 get_secret(const EC_KEY* k);

  /// The compressed public key. Throws assert_exception "my->_key != empty_priv: " for the
  /// empty key, and one naming the key-creation call for a secret not below the order.
  [[nodiscard]] public_key get_public_key() const;

  /// The deterministic compact signature of `digest`, its nonce drawn by RFC 6979 from the
  /// secret and the digest with an attempt number that starts at 1 (not at RFC 6979's first
  /// nonce, attempt 0). With `require_canonical`, signing repeats with attempts 2, 3, ...
  /// until is_canonical holds. Throws assert_exception
  /// "my->_key != empty_priv: " for the empty key, and one naming the signing call when the
  /// secret is not below the order.
  [[nodiscard]] compact_signature sign_compact(const vorn::sha256& digest,
                                               bool require_canonical = true) const;

  /// The child for `offset`: generate_from_seed(secret, SHA-256(public key || offset)); its
  /// public key is get_public_key().child(offset). Throws as get_public_key.
  [[nodiscard]] private_key child(const vorn::sha256& offset) const;

  /// SHA-512 of the X coordinate of secret * other. Throws assert_exception
  /// "my->_key != empty_priv: " or "other.my->_key != empty_pub: " for an empty key, and one
  /// naming the multiplication call when the secret is not below the order or `other` is no
  /// point.
  [[nodiscard]] vorn::sha512 get_shared_secret(const public_key& other) const;

  /// Comparison of the secrets, in constant time; never throws.
  friend bool operator==(const private_key& a, const private_key& b) noexcept;
  /// The negation of ==; never throws.
  friend bool operator!=(const private_key& a, const private_key& b) noexcept { return !(a == b); }

 private:
  vorn::fwd<detail::private_key_impl, 32, double> my;
};

}  // namespace vorn::ecc

namespace vorn {

/// Stores the secret as its hex text. Never throws but for allocation.
void to_variant(const ecc::private_key& k, variant& v);
/// Reads 64 hex digits as the secret. Throws vorn::exception for any other value.
void from_variant(const variant& v, ecc::private_key& k);
/// Stores the 33 compressed bytes. Throws as public_key::serialize for the empty key.
void to_variant(const ecc::public_key& k, variant& v);
/// Reads up to 33 bytes (missing ones are zero) as a key; no bytes at all give the empty
/// key. Throws vorn::exception when the value is neither bytes nor hex text.
void from_variant(const variant& v, ecc::public_key& k);

namespace raw {

/// Writes the 33 compressed bytes. Throws as public_key::serialize for the empty key.
template <typename Stream>
void pack(Stream& s, const ecc::public_key& k) {
  raw::pack(s, k.serialize());
}

}  // namespace raw
}  // namespace vorn
