// R1 `verify` on any 72-byte container: true exactly when the container starts with the
// strict DER encoding of a signature that ECDSA_do_verify accepts; the bytes after the
// encoding are never looked at. Never throws.
//
// Input: a mode byte, a 32-byte secret, a 32-byte digest, then:
//   mode bit 0 clear: the 72-byte container as it is
//   mode bit 0 set:   a 32-byte nonce with which the secret signs the digest, then pairs of
//                     (position, xor mask) applied to the DER encoding in its container
#include <cstring>
#include <memory>

#include <openssl/ecdsa.h>
#include <openssl/err.h>

#include <vorn/crypto/r1.hpp>

#include "fuzz.hpp"
#include "p256.hpp"

namespace {

namespace r1 = vorn::crypto::r1;
using fuzz::p256::group;
using fuzz::p256::order;

struct key_deleter {
  void operator()(EC_KEY* k) const { EC_KEY_free(k); }
};

// What OpenSSL makes of the container for `point`: the first DER object is parsed, must
// re-encode to the same bytes, and must verify.
bool expected(const r1::der_signature& sig, const vorn::sha256& digest, const EC_POINT* point) {
  const auto* p = reinterpret_cast<const unsigned char*>(sig.data);
  const unsigned char* next = p;
  vorn::ecdsa_sig parsed(d2i_ECDSA_SIG(nullptr, &next, sizeof sig.data));
  bool ok = parsed.obj != nullptr;
  if (ok) {
    unsigned char* der = nullptr;
    const int len = i2d_ECDSA_SIG(parsed, &der);
    ok = len == next - p && std::memcmp(der, p, static_cast<size_t>(len)) == 0;
    OPENSSL_free(der);
  }
  if (ok) {
    std::unique_ptr<EC_KEY, key_deleter> key(EC_KEY_new());
    EC_KEY_set_group(key.get(), group());
    EC_KEY_set_public_key(key.get(), point);
    ok = ECDSA_do_verify(reinterpret_cast<const unsigned char*>(digest.data()), 32, parsed,
                         key.get()) == 1;
  }
  ERR_clear_error();
  return ok;
}

// The DER signature of `digest` by d with nonce k, zero-padded to 72 bytes; false when the
// nonce gives no signature.
bool sign_with_nonce(const vorn::sha256& digest, const BIGNUM* d, const vorn::sha256& nonce,
                     r1::der_signature& out) {
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum k, r, s, kinv, e;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(nonce.data()), 32, k);
  BN_bin2bn(reinterpret_cast<const unsigned char*>(digest.data()), 32, e);
  BN_nnmod(k, k, order(), ctx);
  if (BN_is_zero(k)) return false;
  vorn::ec_point K(EC_POINT_new(group()));
  FUZZ_CHECK(EC_POINT_mul(group(), K, k, nullptr, nullptr, ctx) &&
             EC_POINT_get_affine_coordinates(group(), K, r, nullptr, ctx) && BN_nnmod(r, r, order(), ctx) &&
             BN_mod_mul(s, r, d, order(), ctx) && BN_mod_add(s, s, e, order(), ctx) &&
             BN_mod_inverse(kinv, k, order(), ctx) && BN_mod_mul(s, s, kinv, order(), ctx));
  if (BN_is_zero(r) || BN_is_zero(s)) return false;
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(s));
  unsigned char* p = reinterpret_cast<unsigned char*>(out.data);
  FUZZ_CHECK(i2d_ECDSA_SIG(sig, &p) > 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t mode = in.byte();
  vorn::sha256 secret, digest;
  in.bytes(secret.data(), 32);
  in.bytes(digest.data(), 32);

  vorn::ssl_bignum d;
  BN_bin2bn(reinterpret_cast<const unsigned char*>(secret.data()), 32, d);
  if (BN_is_zero(d) || BN_cmp(d, order()) >= 0) return 0;
  r1::private_key priv = r1::private_key::regenerate(secret);
  r1::public_key pub = priv.get_public_key();
  vorn::ec_point point(EC_POINT_new(group()));
  FUZZ_CHECK(EC_POINT_mul(group(), point, d, nullptr, nullptr, nullptr));

  r1::der_signature sig;
  if (mode & 1) {
    vorn::sha256 nonce;
    in.bytes(nonce.data(), 32);
    if (!sign_with_nonce(digest, d, nonce, sig)) return 0;
    FUZZ_CHECK(pub.verify(digest, sig), "a signature by the key verifies");
    while (in.remaining() >= 2) {
      const size_t pos = in.byte() % sizeof sig.data;
      sig.data[pos] = static_cast<char>(sig.data[pos] ^ in.byte());
    }
  } else {
    sig = in.array<r1::der_signature>();
  }

  const bool want = expected(sig, digest, point);
  FUZZ_CHECK(pub.verify(digest, sig) == want, std::string(want ? "refused" : "accepted") + " " + fuzz::hex(sig.data, 72));
  FUZZ_CHECK(priv.verify(digest, sig) == want, "the private key verifies as its public key does");
  FUZZ_CHECK(!r1::public_key().verify(digest, sig), "the empty key verifies nothing");
  return 0;
}
