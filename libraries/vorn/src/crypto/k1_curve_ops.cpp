// The shared curve-library context, the cached group constants, and the K1 operations that
// combine a key with other values: child keys and shared secrets.
#include <cstring>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <vorn/core/openssl.hpp>
#include <vorn/crypto/k1_curve.hpp>
#include <vorn/exception.hpp>
#include <vorn/raw.hpp>

#include "k1_context.hpp"

namespace vorn::ecc {

using secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul;

namespace detail {

const secp256k1_legacy::secp256k1_context_t* _get_context() {
  // Verify, sign, commitment and range-proof capabilities.
  static secp256k1_legacy::secp256k1_context_t* ctx =
      secp256k1_legacy::secp256k1_context_create(0x183);
  return ctx;
}

void _init_lib() {
  static const secp256k1_legacy::secp256k1_context_t* ctx = _get_context();
  static int init_o = vorn::init_openssl();
  (void)ctx;
  (void)init_o;
}

const vorn::ec_group& get_curve() {
  static const vorn::ec_group secp256k1(EC_GROUP_new_by_curve_name(NID_secp256k1));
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
  return generate_from_seed(get_secret(), enc.result());
}

vorn::sha512 private_key::get_shared_secret(const public_key& other) const {
  VORN_ASSERT(my->_key != empty_priv);
  VORN_ASSERT(other.my->_key != empty_pub);
  public_key_data pub(other.my->_key);
  VORN_ASSERT(secp256k1_ec_pubkey_tweak_mul( detail::_get_context(), (unsigned char*) pub.begin(), pub.size(), (unsigned char*) my->_key.data() ));
  return vorn::sha512::hash(pub.begin() + 1, pub.size() - 1);
}

}  // namespace vorn::ecc
