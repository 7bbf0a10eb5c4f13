// The K1 operations on the curve library's shared context: the context itself, a public
// key's recovery from a compact signature, its point encodings, tweak addition and text,
// and the shared secret.
#include <atomic>
#include <cstring>

#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <vorn/core/openssl.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/crypto/openssl_handles.hpp>
#include <vorn/exception.hpp>

#include "k1_context.hpp"
#include "k1_key_impl.hpp"

namespace vorn::ecc {

using secp256k1_legacy::secp256k1_ec_pubkey_decompress;
using secp256k1_legacy::secp256k1_ec_pubkey_tweak_add;
using secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul;
using secp256k1_legacy::secp256k1_ecdsa_recover_compact;

namespace detail {

const secp256k1_legacy::secp256k1_context_t* _get_context() {
  using secp256k1_legacy::secp256k1_context_t;
  static std::atomic<secp256k1_context_t*> shared{nullptr};
  secp256k1_context_t* ctx = shared.load(std::memory_order_acquire);
  if (ctx) return ctx;
  ctx = secp256k1_legacy::secp256k1_context_create(
      secp256k1_legacy::context_flag_verify | secp256k1_legacy::context_flag_sign |
      secp256k1_legacy::context_flag_commit | secp256k1_legacy::context_flag_rangeproof);
  // A failed creation (no memory or randomness) is not kept: the next call tries again, and
  // this one's callers see the curve library refuse the null context.
  if (!ctx) return nullptr;
  secp256k1_context_t* first = nullptr;
  if (shared.compare_exchange_strong(first, ctx, std::memory_order_acq_rel)) return ctx;
  secp256k1_legacy::secp256k1_context_destroy(ctx);  // another thread's was kept first
  return first;
}

void _init_lib() {
  static const secp256k1_legacy::secp256k1_context_t* ctx = _get_context();
  static int init_o = vorn::init_openssl();
  (void)ctx;
  (void)init_o;
}

}  // namespace detail

// --- recovery ------------------------------------------------------------------------------

public_key::public_key(const compact_signature& c, const vorn::sha256& digest,
                       bool check_canonical) {
  const int header = c.begin()[0];
  if (header < 27 || header > 34)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to reconstruct public key from signature");
  if (check_canonical) VORN_ASSERT(is_canonical( c ), "signature is not canonical");
  unsigned int pk_len = 0;
  VORN_ASSERT(secp256k1_ecdsa_recover_compact( detail::_get_context(), (unsigned char*) digest.data(), (unsigned char*) c.begin() + 1, (unsigned char*) my->_key.begin(), (int*) &pk_len, 1, (*c.begin() - 27) & 3 ));
  VORN_ASSERT(pk_len == my->_key.size());
}

// --- point encodings -----------------------------------------------------------------------

public_key::public_key(const public_key_point_data& dat) {
  if (dat.begin()[0] == 0) return;
  vorn::ec_key parsed(EC_KEY_new_by_curve_name(NID_secp256k1));
  EC_KEY* into = parsed;
  const unsigned char* front = reinterpret_cast<const unsigned char*>(dat.begin());
  // o2i_ECPublicKey decodes into the key it is given, so the handle keeps owning it.
  EC_KEY* key = into ? o2i_ECPublicKey(&into, &front, dat.size()) : nullptr;
  VORN_ASSERT(key);
  EC_KEY_set_conv_form(key, POINT_CONVERSION_COMPRESSED);
  public_key_data compressed;
  unsigned char* out = reinterpret_cast<unsigned char*>(compressed.begin());
  VORN_ASSERT(i2o_ECPublicKey(key, &out) == int(compressed.size()));
  my->_key = compressed;
}

public_key_point_data public_key::serialize_ecc_point() const {
  VORN_ASSERT(my->_key != empty_pub);
  public_key_point_data dat;
  std::memcpy(dat.begin(), my->_key.begin(), my->_key.size());
  unsigned int pk_len = my->_key.size();
  VORN_ASSERT(secp256k1_ec_pubkey_decompress( detail::_get_context(), (unsigned char *) dat.begin(), (int*) &pk_len ));
  VORN_ASSERT(pk_len == dat.size());
  return dat;
}

// --- tweak and text ------------------------------------------------------------------------

public_key public_key::add(const vorn::sha256& digest) const {
  VORN_ASSERT(my->_key != empty_pub);
  public_key_data new_key = my->_key;
  VORN_ASSERT(secp256k1_ec_pubkey_tweak_add( detail::_get_context(), (unsigned char*) new_key.begin(), new_key.size(), (unsigned char*) digest.data() ));
  return public_key(new_key);
}

std::string public_key::to_base58() const {
  VORN_ASSERT(my->_key != empty_pub);
  return to_base58(my->_key);
}

// --- shared secret -------------------------------------------------------------------------

vorn::sha512 private_key::get_shared_secret(const public_key& other) const {
  VORN_ASSERT(my->_key != empty_priv);
  VORN_ASSERT(other.my->_key != empty_pub);
  public_key_data pub(other.my->_key);
  VORN_ASSERT(secp256k1_ec_pubkey_tweak_mul( detail::_get_context(), (unsigned char*) pub.begin(), pub.size(), (unsigned char*) my->_key.data() ));
  // The product is the shared point, as secret as the result.
  vorn::sha512 shared = vorn::sha512::hash(pub.begin() + 1, pub.size() - 1);
  vorn::secure_clear(pub);
  return shared;
}

}  // namespace vorn::ecc
