// The K1 private key: generation, import from OpenSSL, its public key and deterministic
// compact signing.
#define OPENSSL_SUPPRESS_DEPRECATED  // EC_KEY is the import type of the public interface
#include <memory>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/openssl_handles.hpp>
#include <vorn/exception.hpp>

#include "k1_context.hpp"

namespace vorn::ecc {

using secp256k1_legacy::secp256k1_ec_pubkey_create;
using secp256k1_legacy::secp256k1_ecdsa_sign_compact;

const vorn::sha256 empty_priv;

namespace {

struct ec_key_free {
  void operator()(EC_KEY* k) const { EC_KEY_free(k); }
};
using ec_key_ptr = std::unique_ptr<EC_KEY, ec_key_free>;

// Raises the signing's counter on every call and draws that attempt of the default nonces,
// so that canonical retries never reuse a nonce and signing stays deterministic.
int extended_nonce_function(unsigned char* nonce32, const unsigned char* msg32,
                            const unsigned char* key32, unsigned int /*attempt*/,
                            const void* data) {
  unsigned int* counter = static_cast<unsigned int*>(const_cast<void*>(data));
  ++*counter;
  return secp256k1_legacy::secp256k1_nonce_function_default(nonce32, msg32, key32, *counter,
                                                            nullptr);
}

}  // namespace

private_key::private_key() = default;
private_key::private_key(const private_key& o) = default;
private_key::private_key(private_key&& o) = default;
private_key::~private_key() = default;
private_key& private_key::operator=(const private_key& o) = default;
private_key& private_key::operator=(private_key&& o) = default;

private_key::private_key(EC_KEY* k) {
  ec_key_ptr owned(k);
  my->_key = get_secret(owned.get());
}

private_key private_key::regenerate(const vorn::sha256& secret) {
  private_key self;
  self.my->_key = secret;
  return self;
}

private_key private_key::generate() {
  ec_key_ptr k(EC_KEY_new_by_curve_name(NID_secp256k1));
  if (!k) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  if (!EC_KEY_generate_key(k.get()))
    VORN_THROW_EXCEPTION(vorn::exception, "ecc key generation error");
  return private_key(k.release());
}

private_key private_key::generate_from_seed(const vorn::sha256& seed,
                                            const vorn::sha256& offset) {
  vorn::ssl_bignum z;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(offset.data()), offset.data_size(), z);

  vorn::ec_group group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum order;
  EC_GROUP_get_order(group, order, ctx);

  vorn::ssl_bignum secexp;
  vorn::ssl_bignum sum;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(seed.data()), seed.data_size(), sum);
  VORN_ASSERT(BN_add(sum, sum, z));
  VORN_ASSERT(BN_div(nullptr, secexp, sum, order, ctx));

  vorn::sha256 secret;
  VORN_ASSERT(BN_num_bytes(secexp) <= int64_t(sizeof(secret)));
  BN_bn2bin(secexp, reinterpret_cast<unsigned char*>(secret.data()) + secret.data_size() -
                        BN_num_bytes(secexp));
  return regenerate(secret);
}

vorn::sha256 private_key::get_secret() const { return my->_key; }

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
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(secret.data()) + secret.data_size() - bytes);
  return secret;
}

public_key private_key::get_public_key() const {
  VORN_ASSERT(my->_key != empty_priv);
  public_key_data pub;
  unsigned int pk_len = 0;
  VORN_ASSERT(secp256k1_ec_pubkey_create( detail::_get_context(), (unsigned char*) pub.begin(), (int*) &pk_len, (unsigned char*) my->_key.data(), 1 ));
  VORN_ASSERT(pk_len == pub.size());
  return public_key(pub);
}

compact_signature private_key::sign_compact(const vorn::sha256& digest,
                                            bool require_canonical) const {
  VORN_ASSERT(my->_key != empty_priv);
  compact_signature result;
  int recid = 0;
  unsigned int counter = 0;
  do {
    VORN_ASSERT(secp256k1_ecdsa_sign_compact( detail::_get_context(), (unsigned char*) digest.data(), (unsigned char*) result.begin() + 1, (unsigned char*) my->_key.data(), extended_nonce_function, &counter, &recid ));
  } while (require_canonical && !public_key::is_canonical(result));
  result.begin()[0] = static_cast<unsigned char>(27 + 4 + recid);
  return result;
}

bool operator==(const private_key& a, const private_key& b) { return a.my->_key == b.my->_key; }

}  // namespace vorn::ecc

namespace vorn {

void to_variant(const ecc::private_key& k, variant& v) { to_variant(k.get_secret(), v); }

void from_variant(const variant& v, ecc::private_key& k) {
  vorn::sha256 secret;
  from_variant(v, secret);
  k = ecc::private_key::regenerate(secret);
}

}  // namespace vorn
