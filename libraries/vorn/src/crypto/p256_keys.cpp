// secp256r1 keys on OpenSSL's EC_KEY interface: the key objects and their encodings, key
// generation, signing and verification, point offsets, the shared secret and the variant
// forms.
#include <vorn/crypto/r1.hpp>

#include <openssl/ecdh.h>
#include <openssl/err.h>
#include <openssl/sha.h>

#include <vorn/core/bigint.hpp>
#include <vorn/core/ctime.hpp>
#include <vorn/core/secret.hpp>
#include <vorn/core/variant.hpp>
#include <vorn/crypto/key_text.hpp>
#include <vorn/exception.hpp>

#include "p256_arith.hpp"
#include "p256_impl.hpp"
#include "scalar_sum.hpp"

namespace vorn::crypto::r1 {

using detail::encode_point;
using detail::new_p256_key;
using detail::p256_group;

namespace detail {

EC_KEY* new_p256_key() {
  vorn::ec_key key(EC_KEY_new());
  if (!key || !EC_KEY_set_group(key, p256_group())) return nullptr;
  return key.release();
}

#ifdef VORN_CTIME
void declassify_point(const EC_GROUP* group, EC_POINT* point) {
  unsigned char encoded[65];
  const size_t n = EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, encoded,
                                      sizeof(encoded), nullptr);
  vorn::ctime::declassify(encoded, n);
  if (n) EC_POINT_oct2point(group, point, encoded, n, nullptr);
}

void declassify_signature(ECDSA_SIG* sig) {
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  unsigned char bytes[64];
  if (!r || !s || BN_bn2binpad(r, bytes, 32) != 32 || BN_bn2binpad(s, bytes + 32, 32) != 32) return;
  vorn::ctime::declassify(bytes, sizeof(bytes));
  BIGNUM* r_public = BN_bin2bn(bytes, 32, nullptr);
  BIGNUM* s_public = BN_bin2bn(bytes + 32, 32, nullptr);
  if (!r_public || !s_public || !ECDSA_SIG_set0(sig, r_public, s_public)) {
    BN_free(r_public);
    BN_free(s_public);
  }
}
#else
void declassify_point(const EC_GROUP*, EC_POINT*) {}
void declassify_signature(ECDSA_SIG*) {}
#endif

std::string openssl_error_text() {
  char buf[256] = {};
  ERR_error_string_n(ERR_get_error(), buf, sizeof(buf));
  ERR_clear_error();
  return buf;
}

}  // namespace detail

namespace {

/// Decodes 33 or 65 bytes into a new P-256 key; null when OpenSSL refuses them, with the
/// reason first in the error queue.
EC_KEY* decode_point(const char* dat, long len) {
  // Stale entries would otherwise be reported as the reason of this failure.
  ERR_clear_error();
  vorn::ec_key key(new_p256_key());
  EC_KEY* into = key;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dat);
  // o2i_ECPublicKey decodes into the key it is given; the handle keeps owning it until then.
  if (!into || !o2i_ECPublicKey(&into, &p, len)) return nullptr;
  return key.release();
}

/// The 32 bytes of `n` right-aligned. Cannot fail: the caller's number is a P-256 scalar.
/// Out of line so that the constant-time check can name the OpenSSL call it accepts here.
[[gnu::noinline]] vorn::sha256 to_secret(const BIGNUM* n) {
  vorn::sha256 out;
  BN_bn2binpad(n, reinterpret_cast<unsigned char*>(out.data()), 32);
  return out;
}

/// Reads the 32 big-endian bytes into `out`; false when `out` is null or OpenSSL fails.
/// Out of line so that the constant-time check can name the OpenSSL call it accepts here.
[[gnu::noinline]] bool read_number(const vorn::sha256& bytes, BIGNUM* out) {
  return out && BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), 32, out) == out;
}

/// As read_number, for a secret: OpenSSL then uses its constant-time code on the number.
/// Out of line so that the constant-time check can name the OpenSSL call it accepts here.
[[gnu::noinline]] bool read_secret(const vorn::sha256& bytes, BIGNUM* out) {
  if (!read_number(bytes, out)) return false;
  BN_set_flags(out, BN_FLG_CONSTTIME);
  return true;
}

/// True when ECDSA_verify accepts the DER encoding at the start of `sig`, whose length is
/// read from its header: OpenSSL 3 refuses any bytes after the encoding.
bool verify_der(EC_KEY* key, const vorn::sha256& digest, const der_signature& sig) noexcept {
  if (!key) return false;
  const unsigned char* der = reinterpret_cast<const unsigned char*>(sig.data);
  // A SEQUENCE that fits 72 bytes has a short-form length, the only one DER allows there.
  if (der[0] != 0x30 || der[1] >= 0x80) return false;
  int len = 2 + der[1];
  if (len > static_cast<int>(sig.size())) return false;
  int rc =
      ECDSA_verify(0, reinterpret_cast<const unsigned char*>(digest.data()), 32, der, len, key);
  if (rc != 1) ERR_clear_error();
  return rc == 1;
}

}  // namespace

// --- public key --------------------------------------------------------------------------

public_key::public_key() = default;
public_key::public_key(const public_key& o) = default;
public_key::public_key(public_key&& o) = default;
public_key& public_key::operator=(const public_key& o) = default;
public_key& public_key::operator=(public_key&& o) noexcept = default;
public_key::~public_key() = default;

public_key::public_key(const public_key_data& dat) {
  if (dat[0] == 0) return;
  my->_key = decode_point(dat.data, 33);
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "error decoding public key",
                         ("s", detail::openssl_error_text()));
}

public_key::public_key(const public_key_point_data& dat) {
  if (dat[0] == 0) return;
  my->_key = decode_point(dat.data, 65);
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "error decoding public key",
                         ("s", detail::openssl_error_text()));
}

bool public_key::valid() const { return my->_key != nullptr; }

public_key_data public_key::serialize() const {
  public_key_data out;
  VORN_ASSERT(encode_point(my->_key, POINT_CONVERSION_COMPRESSED, out));
  return out;
}

public_key_point_data public_key::serialize_ecc_point() const {
  public_key_point_data out;
  VORN_ASSERT(encode_point(my->_key, POINT_CONVERSION_UNCOMPRESSED, out));
  return out;
}

std::string public_key::to_base58() const {
  return vorn::crypto::detail::checksummed_key_text(serialize());
}

public_key public_key::from_base58(const std::string& b58) {
  public_key_data read;
  VORN_READ_CHECKSUMMED_KEY_TEXT(b58, read);
  return public_key(read);
}

bool public_key::verify(const vorn::sha256& digest, const der_signature& sig) noexcept {
  return verify_der(my->_key, digest, sig);
}

public_key public_key::add(const vorn::sha256& digest) const {
  try {
    if (!my->_key) VORN_THROW_EXCEPTION(vorn::exception, "cannot offset an empty public key");
    const EC_GROUP* group = p256_group();
    vorn::bn_ctx ctx(BN_CTX_new());
    vorn::ssl_bignum n;
    VORN_ASSERT(group && n && EC_GROUP_get_order(group, n, ctx));
    if (vorn::bigint(digest.data(), digest.data_size()) >
        vorn::bigint(static_cast<const BIGNUM*>(n)))
      VORN_THROW_EXCEPTION(vorn::exception, "digest > group order");

    // d·G + 1·P in one multiplication; the public offset d may be 0 or n, whose d·G is the
    // point at infinity.
    vorn::ssl_bignum d, one;
    VORN_ASSERT(read_number(digest, d) && one && BN_one(one));
    const EC_POINT* P = EC_KEY_get0_public_key(my->_key);
    vorn::ec_point S(EC_POINT_new(group));
    VORN_ASSERT(S && EC_POINT_mul(group, S, d, P, one, ctx));
    if (EC_POINT_is_at_infinity(group, S))
      VORN_THROW_EXCEPTION(vorn::exception, "point at  infinity");
    return detail::public_key_impl::with_point(S);
  }
  VORN_CAPTURE_LOG_AND_RETHROW(debug, "digest: ${digest}", (digest))
}

public_key public_key::mult(const vorn::sha256& digest) {
  if (!my->_key) VORN_THROW_EXCEPTION(vorn::exception, "cannot offset an empty public key");
  const EC_POINT* P = EC_KEY_get0_public_key(my->_key);
  const EC_GROUP* group = p256_group();
  VORN_ASSERT(group);
  vorn::ssl_bignum z;
  vorn::ssl_bignum one;
  VORN_ASSERT(read_number(digest, z));
  VORN_ASSERT(one && BN_one(one));
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ec_point S(EC_POINT_new(group));
  VORN_ASSERT(S && EC_POINT_mul(group, S, z, P, one, ctx));
  return detail::public_key_impl::with_point(S);
}

public_key detail::public_key_impl::with_point(const EC_POINT* point) {
  public_key out;
  out.my->_key = new_p256_key();
  if (!out.my->_key || !EC_KEY_set_public_key(out.my->_key, point))
    VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  return out;
}

// --- private key -------------------------------------------------------------------------

int EC_KEY_regenerate_key(EC_KEY* key, const BIGNUM* priv) {
  if (!key) return 0;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  vorn::bn_ctx ctx(BN_CTX_secure_new());
  vorn::ec_point point(EC_POINT_new(group));
  if (!ctx || !point) return 0;
  if (!EC_POINT_mul(group, point, priv, nullptr, nullptr, ctx)) return 0;
  // The public key.
  detail::declassify_point(group, point);
  // A scalar of 0 modulo n would have the point at infinity for its public key, under which
  // a signature made by anyone verifies: no such key is made.
  if (EC_POINT_is_at_infinity(group, point)) return 0;
  if (!EC_KEY_set_private_key(key, priv) || !EC_KEY_set_public_key(key, point)) return 0;
  return 1;
}

private_key::private_key() = default;
private_key::private_key(const private_key& o) = default;
private_key::private_key(private_key&& o) = default;
private_key& private_key::operator=(const private_key& o) = default;
private_key& private_key::operator=(private_key&& o) noexcept = default;
private_key::~private_key() = default;

private_key private_key::generate() {
  private_key self;
  self.my->_key = new_p256_key();
  if (!self.my->_key) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  if (!EC_KEY_generate_key(self.my->_key))
    VORN_THROW_EXCEPTION(vorn::exception, "ecc key generation error");
  return self;
}

private_key private_key::regenerate(const vorn::sha256& secret) {
  private_key self;
  self.my->_key = new_p256_key();
  if (!self.my->_key) VORN_THROW_EXCEPTION(vorn::exception, "Unable to generate EC key");
  vorn::ssl_bignum priv(BN_secure_new());
  if (!read_secret(secret, priv) || !EC_KEY_regenerate_key(self.my->_key, priv))
    VORN_THROW_EXCEPTION(vorn::exception, "unable to regenerate key");
  return self;
}

// The sum is reduced in 256-bit limbs rather than big numbers, whose time and length follow
// the value; the result has 32 bytes by construction, so no length is checked. It is held in
// one named digest of this frame, wiped on every path, not in a temporary left behind.
private_key private_key::generate_from_seed(const vorn::sha256& seed, const vorn::sha256& offset) {
  vorn::cleared<vorn::sha256> sum{};
  vorn::crypto::detail::add_mod(reinterpret_cast<unsigned char*>(sum.value.data()),
                                reinterpret_cast<const unsigned char*>(seed.data()),
                                reinterpret_cast<const unsigned char*>(offset.data()),
                                vorn::curves::p256::order);
  return regenerate(sum.value);
}

vorn::sha256 private_key::get_secret() const {
  if (!my->_key) return {};
  const BIGNUM* bn = EC_KEY_get0_private_key(my->_key);
  // A view of the scalar marked secret: a generated key's own number is not.
  vorn::ssl_bignum view;
  if (!bn || !view) VORN_THROW_EXCEPTION(vorn::exception, "get private key failed");
  BN_with_flags(view, bn, BN_FLG_CONSTTIME);
  return to_secret(view);
}

public_key private_key::get_public_key() const {
  if (!my->_key)
    VORN_THROW_EXCEPTION(vorn::exception, "cannot take the public key of an empty private key");
  return detail::public_key_impl::with_point(EC_KEY_get0_public_key(my->_key));
}

der_signature private_key::sign(const vorn::sha256& digest) const {
  unsigned int buf_len = ECDSA_size(my->_key);
  der_signature sig;
  VORN_ASSERT(buf_len == sizeof(sig));
  if (!ECDSA_sign(0, reinterpret_cast<const unsigned char*>(digest.data()), 32,
                  reinterpret_cast<unsigned char*>(sig.data), &buf_len, my->_key))
    VORN_THROW_EXCEPTION(vorn::exception, "signing error");
  // A finished signature.
  vorn::ctime::declassify(sig.data, sizeof(sig.data));
  return sig;
}

bool private_key::verify(const vorn::sha256& digest, const der_signature& sig) noexcept {
  return verify_der(my->_key, digest, sig);
}

compact_signature private_key::sign_compact(const vorn::sha256& digest) const {
  try {
    VORN_ASSERT(my->_key != nullptr);
    vorn::ecdsa_sig sig(
        ECDSA_do_sign(reinterpret_cast<const unsigned char*>(digest.data()), 32, my->_key));
    if (static_cast<ECDSA_SIG*>(sig) == nullptr)
      VORN_THROW_EXCEPTION(vorn::exception, "Unable to sign");
    // A finished signature, before its low-s form and recovery id are worked out.
    detail::declassify_signature(sig);
    // The key's own point stands for its compressed encoding, which only the trial search
    // would need.
    return detail::signature_from_ecdsa(my->_key, EC_KEY_get0_public_key(my->_key), nullptr, sig,
                                        digest);
  }
  VORN_CAPTURE_LOG_AND_RETHROW(warn, "sign ${digest}", (digest))
}

// --- shared secret -----------------------------------------------------------------------

// ECDH_compute_key ignores what the derivation returns and reports the length it leaves,
// so a hash that fails says so by a length of zero.
void* ecies_key_derivation(const void* in, size_t inlen, void* out, size_t* outlen) {
  if (*outlen < SHA512_DIGEST_LENGTH) return nullptr;
  void* hashed =
      SHA512(static_cast<const unsigned char*>(in), inlen, static_cast<unsigned char*>(out));
  *outlen = hashed ? SHA512_DIGEST_LENGTH : 0;
  return hashed;
}

vorn::sha512 private_key::get_shared_secret(const public_key& other) const {
  VORN_ASSERT(my->_key != nullptr);
  VORN_ASSERT(other.my->_key != nullptr);
  vorn::sha512 result;
  if (ECDH_compute_key(result.data(), result.data_size(), EC_KEY_get0_public_key(other.my->_key),
                       my->_key, ecies_key_derivation) <= 0)
    VORN_THROW_EXCEPTION(vorn::exception, "unable to compute shared secret",
                         ("s", detail::openssl_error_text()));
  return result;
}

}  // namespace vorn::crypto::r1

// --- variant forms -----------------------------------------------------------------------

namespace vorn {

void to_variant(const crypto::r1::private_key& key, variant& v) { v = key.get_secret(); }

// The empty key's variant is its 32 zero bytes, which read back as the empty key.
void from_variant(const variant& v, crypto::r1::private_key& key) {
  const vorn::cleared<vorn::sha256> secret{v.as<vorn::sha256>()};
  key = secret.value == vorn::sha256() ? crypto::r1::private_key()
                                       : crypto::r1::private_key::regenerate(secret.value);
}

void to_variant(const crypto::r1::public_key& key, variant& v) { v = key.serialize(); }

void from_variant(const variant& v, crypto::r1::public_key& key) {
  key = crypto::r1::public_key(v.as<crypto::r1::public_key_data>());
}

}  // namespace vorn
