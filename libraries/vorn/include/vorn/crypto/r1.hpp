#pragma once
// secp256r1 (NIST P-256) keys on OpenSSL: key objects and their encodings, DER and compact
// recoverable signatures, public-key recovery, point offsets and ECDH shared secrets.
//
// Each key object owns one OpenSSL EC_KEY (none for the empty key, the default value).
// Copies are deep. A key object is used by one thread at a time; distinct objects are
// independent. Every failure is reported by throwing vorn::exception or
// vorn::assert_exception; `verify` alone reports a bad signature by returning false.
//
// Byte forms, all big-endian:
//   compressed public key   33 bytes: 0x02 (even y) or 0x03 (odd y), then x
//   uncompressed point      65 bytes: 0x04, x, y; read also in the hybrid form, 0x06 (even
//                           y) or 0x07 (odd y), then x, y
//   empty public key        all bytes zero, in either form
//   private secret          32 bytes, the scalar right-aligned
//   DER signature           72 bytes: the DER SEQUENCE of r and s, then zero bytes
//   compact signature       65 bytes: header 27 + recovery id (+ 4 for a compressed key),
//                           then r and s in 32 bytes each
//   public key text         base58 of the compressed key followed by the first 4 bytes
//                           of its SHA-256; no prefix
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/crypto/openssl_handles.hpp>
#include <vorn/fwd.hpp>

namespace vorn {
class variant;
}

namespace vorn::crypto::r1 {

namespace detail {
class public_key_impl;
class private_key_impl;
}  // namespace detail

/// A compressed point (see above).
using public_key_data = vorn::array<char, 33>;
/// A 65-byte point: uncompressed as written, uncompressed or hybrid as read (see above).
using public_key_point_data = vorn::array<char, 65>;
/// A DER signature, zero-padded to 72 bytes.
using der_signature = vorn::array<char, 72>;
/// A compact recoverable signature.
using compact_signature = vorn::array<unsigned char, 65>;

class private_key;

/// An R1 public key: one OpenSSL key holding a P-256 point, or none for the empty key.
class public_key {
 public:
  /// The empty key.
  public_key();
  /// Decodes a compressed key. A first byte of zero gives the empty key, whatever follows.
  /// Throws vorn::exception "error decoding public key" (value `s`: OpenSSL's reason) when
  /// the bytes are no P-256 point in compressed form.
  explicit public_key(const public_key_data& dat);
  /// Decodes a 65-byte point, uncompressed (0x04) or hybrid (0x06 or 0x07, the low bit y's
  /// parity), with the same rules and error as the 33-byte form.
  explicit public_key(const public_key_point_data& dat);
  /// Recovers the signer's key from a compact signature of `digest`. The flag is accepted
  /// for symmetry with the K1 key and ignored. Throws vorn::exception
  /// "unable to reconstruct public key from signature" when the header is outside 27..34 or
  /// no key recovers (s = 0, or a recovered point at infinity), and "invalid high s-value
  /// encountered in r1 signature" when s > n/2. r is not range-checked.
  public_key(const compact_signature& c, const vorn::sha256& digest, bool check_canonical = true);

  /// Copies own a duplicate of the OpenSSL key. Moving constructs a copy too: the source
  /// keeps its key. Move assignment takes the key over and leaves the source empty and never
  /// throws; the others throw std::bad_alloc when OpenSSL cannot make the duplicate, and
  /// then change nothing.
  public_key(const public_key& o);
  /// Owns a duplicate of the source's key; the source keeps its own.
  public_key(public_key&& o);
  /// Owns a duplicate of the source's key, then frees this key's own OpenSSL key.
  public_key& operator=(const public_key& o);
  /// Frees this key's OpenSSL key and takes the source's over, leaving the source empty.
  public_key& operator=(public_key&& o) noexcept;
  /// Frees the OpenSSL key.
  ~public_key();

  /// True when the key is not empty; the point itself is not examined.
  [[nodiscard]] bool valid() const;
  /// The compressed form; 33 zero bytes for the empty key. Throws vorn::assert_exception
  /// when OpenSSL cannot encode the point.
  [[nodiscard]] public_key_data serialize() const;
  /// The uncompressed form; 65 zero bytes for the empty key. Throws as `serialize`.
  [[nodiscard]] public_key_point_data serialize_ecc_point() const;

  /// The base58 text of the compressed form with its 4-byte checksum.
  [[nodiscard]] std::string to_base58() const;
  /// Parses the text of `to_base58`. Throws vorn::assert_exception
  /// "s == sizeof(data): " when the text does not decode to 37 bytes, the checksum assertion
  /// when the checksum differs, vorn::exception for a character outside the base58
  /// alphabet, and what the 33-byte constructor throws.
  [[nodiscard]] static public_key from_base58(const std::string& b58);

  /// True exactly when `sig` holds a DER signature of `digest` by this key. False for the
  /// empty key, for a container that holds no well-formed DER SEQUENCE and for one whose
  /// header claims more than its 72 bytes. Never throws.
  [[nodiscard]] bool verify(const vorn::sha256& digest, const der_signature& sig) noexcept;

  /// This key's point plus digest·G. Throws vorn::exception "digest > group order" when the
  /// digest, read as a number, exceeds the group order n, "point at  infinity" when the sum
  /// is the point at infinity, and "cannot offset an empty public key", and
  /// vorn::assert_exception naming the OpenSSL call that fails; each carries the digest as
  /// context.
  [[nodiscard]] public_key add(const vorn::sha256& digest) const;
  /// This key's point plus digest·G, like `add` but without its range and infinity checks.
  /// Throws vorn::exception "cannot offset an empty public key" for the empty key, and
  /// vorn::assert_exception naming the OpenSSL call that fails.
  [[nodiscard]] public_key mult(const vorn::sha256& digest);

 private:
  friend class private_key;
  friend class detail::public_key_impl;
  vorn::fwd<detail::public_key_impl, 8, double> my;
};

/// An R1 private key: one OpenSSL key holding a P-256 scalar and its point, or none for the
/// empty key.
class private_key {
 public:
  /// The empty key.
  private_key();
  /// Same copy and move rules as public_key: only move assignment never throws.
  private_key(const private_key& o);
  /// Owns a duplicate of the source's key; the source keeps its own.
  private_key(private_key&& o);
  /// Owns a duplicate of the source's key, then frees this key's own OpenSSL key.
  private_key& operator=(const private_key& o);
  /// Frees this key's OpenSSL key and takes the source's over, leaving the source empty.
  private_key& operator=(private_key&& o) noexcept;
  /// Frees the OpenSSL key.
  ~private_key();

  /// A new random key. Throws vorn::exception "Unable to generate EC key" or
  /// "ecc key generation error" when OpenSSL fails.
  [[nodiscard]] static private_key generate();
  /// The key whose scalar is `secret` read as a big-endian number, handed to OpenSSL as it
  /// is (values above n act as their remainder). Throws vorn::exception
  /// "Unable to generate EC key" or "unable to regenerate key" when OpenSSL fails, and
  /// "unable to regenerate key" for a scalar of 0 modulo n (0 or n), whose public key would
  /// be the point at infinity.
  [[nodiscard]] static private_key regenerate(const vorn::sha256& secret);
  /// The key with scalar (seed + offset) mod n. Throws as `regenerate`, a sum of 0 modulo n
  /// included.
  [[nodiscard]] static private_key generate_from_seed(const vorn::sha256& seed,
                                                      const vorn::sha256& offset);

  /// The scalar as 32 big-endian bytes; 32 zero bytes for the empty key. Throws
  /// vorn::exception "get private key failed" when the key holds no scalar or OpenSSL fails.
  [[nodiscard]] vorn::sha256 get_secret() const;
  /// The matching public key, sharing nothing with this key. Throws vorn::exception
  /// "cannot take the public key of an empty private key" for the empty key.
  [[nodiscard]] public_key get_public_key() const;

  /// The DER signature of the 32-byte digest, zero-padded to 72 bytes. Throws
  /// vorn::assert_exception "buf_len == sizeof(sig): " for the empty key and
  /// vorn::exception "signing error" when OpenSSL fails.
  [[nodiscard]] der_signature sign(const vorn::sha256& digest) const;
  /// As public_key::verify, with this key's public point. Never throws.
  [[nodiscard]] bool verify(const vorn::sha256& digest, const der_signature& sig) noexcept;
  /// A compact recoverable signature of the digest: header 31..34, s at most n/2. Throws
  /// vorn::assert_exception "my->_key != nullptr: " for the empty key and vorn::exception
  /// "Unable to sign" when OpenSSL fails; both carry the digest as context.
  [[nodiscard]] compact_signature sign_compact(const vorn::sha256& digest) const;

  /// SHA-512 of the x coordinate of the ECDH point of this key and `other`. Throws
  /// vorn::assert_exception "my->_key != nullptr: " or "other.my->_key != nullptr: " for
  /// an empty key, and vorn::exception "unable to compute shared secret" (value `s`:
  /// OpenSSL's reason) when OpenSSL refuses, for example for the point at infinity.
  [[nodiscard]] vorn::sha512 get_shared_secret(const public_key& other) const;

 private:
  vorn::fwd<detail::private_key_impl, 8, double> my;
};

/// The compact form of `sig`, an OpenSSL signature of `digest` made by `key`, whose
/// compressed public key is `pub_data`. Replaces a high s in `sig` by n - s, then finds the
/// first recovery id whose recovered key equals `pub_data`. Throws vorn::assert_exception
/// when `key` or `sig` is null, and vorn::exception "Unable to sign" when r or s exceeds 256
/// bits (leaving `sig` unchanged) or OpenSSL fails, or "unable to construct recoverable key"
/// when no recovery id reproduces `pub_data`.
[[nodiscard]] compact_signature signature_from_ecdsa(const EC_KEY* key,
                                                     const public_key_data& pub_data,
                                                     vorn::ecdsa_sig& sig,
                                                     const vorn::sha256& digest);

}  // namespace vorn::crypto::r1

namespace vorn {

/// A private key travels as the variant form of its secret.
void to_variant(const crypto::r1::private_key& key, variant& v);
/// Reads a secret and regenerates the key from it; 32 zero bytes, the empty key's form, give
/// the empty key. Throws what the digest conversion throws, and as `regenerate` does.
void from_variant(const variant& v, crypto::r1::private_key& key);
/// A public key travels as the variant form of its 33-byte compressed encoding.
void to_variant(const crypto::r1::public_key& key, variant& v);
/// Reads a 33-byte encoding (all zero: the empty key). Throws what the decoder throws.
void from_variant(const variant& v, crypto::r1::public_key& key);

}  // namespace vorn

namespace vorn::crypto::r1 {
// So that the variant constructor and `variant::as` find the conversions by argument lookup.
using vorn::from_variant;
using vorn::to_variant;
}  // namespace vorn::crypto::r1
