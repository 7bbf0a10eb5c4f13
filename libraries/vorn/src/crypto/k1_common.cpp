// The K1 operations that need no curve library: random and imported keys, seeds and
// secrets, the variant forms, the public key's text form, fingerprint and canonical rule,
// the secp256k1 group constants, and child keys.
#include <array>
#include <cstdint>
#include <cstring>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1_curve.hpp>
#include <vorn/crypto/key_text.hpp>
#include <vorn/crypto/openssl_handles.hpp>
#include <vorn/exception.hpp>
#include <vorn/raw.hpp>

#include "k1_key_impl.hpp"
#include "scalar_sum.hpp"

namespace vorn::ecc {

// --- generation, seeds and secrets ----------------------------------------------------------

private_key::private_key(EC_KEY* k) {
  vorn::ec_key owned(k);
  vorn::sha256 secret = get_secret(owned);
  my->_key = vorn::secret<32>::from_bytes(secret.data());
  vorn::secure_clear(secret);
}

private_key private_key::regenerate(const vorn::sha256& secret) {
  private_key self;
  self.my->_key = vorn::secret<32>::from_bytes(secret.data());
  return self;
}

private_key private_key::generate() {
  vorn::ec_key k(EC_KEY_new_by_curve_name(NID_secp256k1));
  if (!k) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  if (!EC_KEY_generate_key(k)) VORN_THROW_EXCEPTION(vorn::exception, "ecc key generation error");
  return private_key(k.release());
}

// The sum is reduced in 256-bit limbs rather than big numbers, whose time follows the
// value; the result has 32 bytes by construction, so no length is checked. It is written
// straight into the new key, so no copy of it is left behind.
private_key private_key::generate_from_seed(const vorn::sha256& seed, const vorn::sha256& offset) {
  private_key self;
  vorn::crypto::detail::add_mod(
      self.my->_key.data(), reinterpret_cast<const unsigned char*>(seed.data()),
      reinterpret_cast<const unsigned char*>(offset.data()), vorn::curves::secp256k1::order);
  return self;
}

vorn::sha256 private_key::get_secret() const { return detail::to_digest(my->_key); }

vorn::sha256 private_key::get_secret(const EC_KEY* k) {
  vorn::sha256 secret;
  if (!k) return secret;
  const BIGNUM* bn = EC_KEY_get0_private_key(k);
  if (!bn) VORN_THROW_EXCEPTION(vorn::exception, "get private key failed");
  const int bytes = BN_num_bytes(bn);
  if (bytes > int(secret.data_size()))
    VORN_THROW_EXCEPTION(vorn::exception,
                         "private key of ${bytes} bytes is longer than the 32 bytes of a "
                         "secp256k1 secret: the key belongs to another curve",
                         ("bytes", bytes));
  // Cannot fail: the number fits, as checked.
  BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(secret.data()), int(secret.data_size()));
  return secret;
}

// --- the public key's text form, fingerprint and canonical rule -----------------------------

std::string public_key::to_base58(const public_key_data& key) {
  return vorn::crypto::detail::checksummed_key_text(key);
}

public_key public_key::from_base58(const std::string& b58) {
  public_key_data read;
  VORN_READ_CHECKSUMMED_KEY_TEXT(b58, read);
  return from_key_data(read);
}

unsigned int public_key::fingerprint() const {
  const public_key_data key = serialize();
  const vorn::ripemd160 h = vorn::ripemd160::hash(vorn::sha256::hash(key.data, sizeof(key)));
  const auto* d = reinterpret_cast<const unsigned char*>(h.data());
  return (unsigned(d[0]) << 24) | (unsigned(d[1]) << 16) | (unsigned(d[2]) << 8) | d[3];
}

bool public_key::is_canonical(const compact_signature& c) {
  const unsigned char* b = c.begin();
  return !(b[1] & 0x80) && !(b[1] == 0 && !(b[2] & 0x80)) && !(b[33] & 0x80) &&
         !(b[33] == 0 && !(b[34] & 0x80));
}

// --- the group constants and derivation messages --------------------------------------------

namespace detail {

// Throws rather than hand back null: a static whose initialisation exits by an exception is
// initialised again on the next call, so a failure under memory pressure is not kept.
static EC_GROUP* new_secp256k1_group() {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_secp256k1);
  if (!group) {
    ERR_clear_error();
    VORN_THROW_EXCEPTION(vorn::exception, "OpenSSL could not make the secp256k1 group");
  }
  return group;
}

const vorn::ec_group& get_curve() {
  static const vorn::ec_group secp256k1(new_secp256k1_group());
  return secp256k1;
}

// The checks compare OpenSSL's int byte counts with the digest's size_t size, both 32. Each
// accessor keeps its own body so that a failure names it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
vorn::sha256 _get_curve_order() {
  const EC_GROUP* group = get_curve();
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum order;
  VORN_ASSERT(EC_GROUP_get_order( group, order, ctx ));
  vorn::sha256 bin;
  VORN_ASSERT(BN_num_bytes( order ) == bin.data_size());
  VORN_ASSERT(BN_bn2bin( order, (unsigned char*) bin.data() ) == bin.data_size());
  return bin;
}

vorn::sha256 _get_half_curve_order() {
  const EC_GROUP* group = get_curve();
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum order;
  VORN_ASSERT(EC_GROUP_get_order( group, order, ctx ));
  VORN_ASSERT(BN_rshift1( order, order ));
  vorn::sha256 bin;
  VORN_ASSERT(BN_num_bytes( order ) == bin.data_size());
  VORN_ASSERT(BN_bn2bin( order, (unsigned char*) bin.data() ) == bin.data_size());
  return bin;
}
#pragma GCC diagnostic pop

const vorn::sha256& get_curve_order() {
  static const vorn::sha256 order = _get_curve_order();
  return order;
}

const vorn::sha256& get_half_curve_order() {
  static const vorn::sha256 half_order = _get_half_curve_order();
  return half_order;
}

vorn::sha256 _left(const vorn::sha512& h) {
  vorn::sha256 result;
  std::memcpy(result.data(), h.data(), 32);
  return result;
}

vorn::sha256 _right(const vorn::sha512& h) {
  vorn::sha256 result;
  std::memcpy(result.data(), h.data() + 32, 32);
  return result;
}

void _put(unsigned char** dest, unsigned int i) {
  *(*dest)++ = (i >> 24) & 0xff;
  *(*dest)++ = (i >> 16) & 0xff;
  *(*dest)++ = (i >> 8) & 0xff;
  *(*dest)++ = i & 0xff;
}

vorn::array<char, 37> _derive_message(char first, const char* key, int i) {
  vorn::array<char, 37> result;
  unsigned char* dest = reinterpret_cast<unsigned char*>(result.begin());
  *dest++ = static_cast<unsigned char>(first);
  std::memcpy(dest, key, 32);
  dest += 32;
  _put(&dest, static_cast<unsigned int>(i));
  return result;
}

vorn::array<char, 37> _derive_message(const vorn::array<char, 33>& key, int i) {
  return _derive_message(key.begin()[0], key.begin() + 1, i);
}

}  // namespace detail

// --- child keys -----------------------------------------------------------------------------

public_key public_key::child(const vorn::sha256& offset) const {
  vorn::sha256::encoder enc;
  vorn::raw::pack(enc, *this);
  vorn::raw::pack(enc, offset);
  return add(enc.result());
}

private_key private_key::child(const vorn::sha256& offset) const {
  vorn::sha256::encoder enc;
  vorn::raw::pack(enc, get_public_key());
  vorn::raw::pack(enc, offset);
  vorn::sha256 h = enc.result();
  // generate_from_seed(get_secret(), h), without the copy of the secret.
  private_key result;
  vorn::crypto::detail::add_mod(result.my->_key.data(), my->_key.data(),
                                reinterpret_cast<const unsigned char*>(h.data()),
                                vorn::curves::secp256k1::order);
  vorn::secure_clear(h);
  return result;
}

}  // namespace vorn::ecc

// --- variant forms --------------------------------------------------------------------------

namespace vorn {

void to_variant(const ecc::private_key& k, variant& v) {
  vorn::sha256 secret = k.get_secret();
  to_variant(secret, v);
  vorn::secure_clear(secret);
}

void from_variant(const variant& v, ecc::private_key& k) {
  vorn::sha256 secret;
  from_variant(v, secret);
  k = ecc::private_key::regenerate(secret);
  vorn::secure_clear(secret);
}

void to_variant(const ecc::public_key& k, variant& v) { to_variant(k.serialize(), v); }

void from_variant(const variant& v, ecc::public_key& k) {
  ecc::public_key_data dat;
  from_variant(v, dat);
  k = ecc::public_key(dat);
}

}  // namespace vorn
