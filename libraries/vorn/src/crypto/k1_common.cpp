// The K1 public key: its value operations, point encodings, recovery from compact
// signatures, base58 text and fingerprint.
#define OPENSSL_SUPPRESS_DEPRECATED  // EC_KEY parses the uncompressed form
#include <cstring>
#include <memory>

#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <vorn/core/base58.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/key_text.hpp>
#include <vorn/exception.hpp>

#include "k1_context.hpp"

namespace vorn::ecc {

using secp256k1_legacy::secp256k1_ec_pubkey_decompress;
using secp256k1_legacy::secp256k1_ec_pubkey_tweak_add;
using secp256k1_legacy::secp256k1_ecdsa_recover_compact;

const public_key_data empty_pub;

namespace {

struct ec_key_free {
  void operator()(EC_KEY* k) const { EC_KEY_free(k); }
};

}  // namespace

public_key::public_key() = default;
public_key::public_key(const public_key& o) = default;
public_key::public_key(public_key&& o) = default;
public_key::~public_key() = default;
public_key& public_key::operator=(const public_key& o) = default;
public_key& public_key::operator=(public_key&& o) = default;

public_key::public_key(const public_key_data& dat) { my->_key = dat; }

public_key::public_key(const public_key_point_data& dat) {
  if (dat.begin()[0] == 0) return;
  std::unique_ptr<EC_KEY, ec_key_free> owner(EC_KEY_new_by_curve_name(NID_secp256k1));
  EC_KEY* parsed = owner.get();
  const unsigned char* front = reinterpret_cast<const unsigned char*>(dat.begin());
  EC_KEY* key = parsed ? o2i_ECPublicKey(&parsed, &front, dat.size()) : nullptr;
  VORN_ASSERT(key);
  EC_KEY_set_conv_form(key, POINT_CONVERSION_COMPRESSED);
  public_key_data compressed;
  unsigned char* out = reinterpret_cast<unsigned char*>(compressed.begin());
  VORN_ASSERT(i2o_ECPublicKey(key, &out) == int(compressed.size()));
  my->_key = compressed;
}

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

public_key public_key::from_key_data(const public_key_data& dat) { return public_key(dat); }

bool public_key::valid() const { return my->_key != empty_pub; }

public_key_data public_key::serialize() const {
  VORN_ASSERT(my->_key != empty_pub);
  return my->_key;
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

std::string public_key::to_base58(const public_key_data& key) {
  return vorn::crypto::detail::checksummed_key_text(key);
}

public_key public_key::from_base58(const std::string& b58) {
  vorn::array<char, 37> data;
  const size_t s = vorn::from_base58(b58, data.data, sizeof(data));
  VORN_ASSERT(s == sizeof(data));
  public_key_data key;
  std::memcpy(key.data, data.data, sizeof(key));
  uint32_t check;
  std::memcpy(&check, vorn::sha256::hash(key.data, sizeof(key)).data(), sizeof(check));
  VORN_ASSERT(memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0);
  return from_key_data(key);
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

bool operator==(const public_key& a, const public_key& b) { return a.my->_key == b.my->_key; }
bool operator<(const public_key& a, const public_key& b) { return a.my->_key < b.my->_key; }

}  // namespace vorn::ecc

namespace vorn {

void to_variant(const ecc::public_key& k, variant& v) { to_variant(k.serialize(), v); }

void from_variant(const variant& v, ecc::public_key& k) {
  ecc::public_key_data dat;
  from_variant(v, dat);
  k = ecc::public_key(dat);
}

}  // namespace vorn
