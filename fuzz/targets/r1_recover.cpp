// R1 public-key recovery from a compact signature, checked against OpenSSL: a recovered key
// verifies the signature under ECDSA_do_verify and is the point that OpenSSL's own group
// arithmetic recovers; a signature that OpenSSL verifies under a key recovers to that key for
// one of the recovery ids.
//
// Input: a mode byte, a 65-byte compact signature, a 32-byte digest, a 32-byte secret and a
// 32-byte nonce. Mode bit 0 clear: the signature is recovered as it is. Set: the secret signs
// the digest with the nonce (both reduced modulo n), and that signature is recovered.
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

struct bignum_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bignum = std::unique_ptr<BIGNUM, bignum_deleter>;
struct key_deleter {
  void operator()(EC_KEY* k) const { EC_KEY_free(k); }
};
using ec_key = std::unique_ptr<EC_KEY, key_deleter>;

bignum from_bytes(const void* p, size_t n) {
  return bignum(BN_bin2bn(static_cast<const unsigned char*>(p), static_cast<int>(n), nullptr));
}

vorn::ec_point to_point(const r1::public_key& key) {
  const r1::public_key_point_data full = key.serialize_ecc_point();
  return vorn::ec_point(fuzz::p256::decode(full.data, 65));
}

bool same_point(const EC_POINT* a, const EC_POINT* b) {
  vorn::bn_ctx ctx(BN_CTX_new());
  return EC_POINT_cmp(group(), a, b, ctx) == 0;
}

// Whether ECDSA_do_verify accepts (r, s) for `digest` under `point`.
bool ecdsa_verifies(const BIGNUM* r, const BIGNUM* s, const vorn::sha256& digest,
                    const EC_POINT* point) {
  ec_key key(EC_KEY_new());
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  EC_KEY_set_group(key.get(), group());
  EC_KEY_set_public_key(key.get(), point);
  ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(s));
  const int rc =
      ECDSA_do_verify(reinterpret_cast<const unsigned char*>(digest.data()), 32, sig, key.get());
  ERR_clear_error();
  return rc == 1;
}

// The key that (r, s) and `recid` give for `digest`: Q = r⁻¹·(s·R − e·G), with R the point
// whose x is r + (recid / 2)·n and whose y has the parity of recid. Null when there is none:
// no such R, r ≡ 0 or s = 0 (which makes Q the point at infinity or a key that verifies
// nothing), or Q at infinity.
EC_POINT* expected_recovery(const BIGNUM* r, const BIGNUM* s, const vorn::sha256& digest,
                            int recid) {
  vorn::bn_ctx ctx(BN_CTX_new());
  bignum x(BN_new()), p(BN_new()), rn(BN_new()), rinv(BN_new()), u1(BN_new()), u2(BN_new());
  bignum e = from_bytes(digest.data(), 32);
  vorn::ec_point R(EC_POINT_new(group()));
  EC_POINT* Q = EC_POINT_new(group());
  bool ok =
      !BN_is_zero(s) && BN_copy(x.get(), order()) && BN_mul_word(x.get(), recid / 2) &&
      BN_add(x.get(), x.get(), r) && EC_GROUP_get_curve(group(), p.get(), nullptr, nullptr, ctx) &&
      BN_cmp(x.get(), p.get()) < 0 &&
      EC_POINT_set_compressed_coordinates(group(), R, x.get(), recid & 1, ctx) &&
      BN_nnmod(rn.get(), r, order(), ctx) && !BN_is_zero(rn.get()) &&
      BN_mod_inverse(rinv.get(), rn.get(), order(), ctx) &&
      BN_mod_mul(u2.get(), s, rinv.get(), order(), ctx) &&
      BN_mod_mul(u1.get(), e.get(), rinv.get(), order(), ctx) &&
      BN_mod_sub(u1.get(), order(), u1.get(), order(), ctx) &&
      EC_POINT_mul(group(), Q, u1.get(), R, u2.get(), ctx) && !EC_POINT_is_at_infinity(group(), Q);
  ERR_clear_error();
  if (!ok) {
    EC_POINT_free(Q);
    Q = nullptr;
  }
  return Q;
}

// Recovers `c` and checks the result against OpenSSL; returns the key, or null when refused.
std::unique_ptr<r1::public_key> check_recovery(const r1::compact_signature& c,
                                               const vorn::sha256& digest) {
  const int header = c.data[0];
  bignum r = from_bytes(c.data + 1, 32), s = from_bytes(c.data + 33, 32);
  bignum half(BN_dup(order()));
  BN_rshift1(half.get(), half.get());
  const bool header_ok = header >= 27 && header <= 34;
  const bool high_s = BN_cmp(s.get(), half.get()) > 0;
  vorn::ec_point expected(header_ok && !high_s
                              ? expected_recovery(r.get(), s.get(), digest, (header - 27) & 3)
                              : nullptr);
  try {
    auto key = std::make_unique<r1::public_key>(c, digest);
    FUZZ_CHECK(header_ok, "read a signature with header " + std::to_string(header));
    FUZZ_CHECK(!high_s, "read a signature with s above n/2");
    FUZZ_CHECK(!BN_is_zero(s.get()), "recovered a key from s = 0: " + fuzz::hex(c.data, 65));
    FUZZ_CHECK(key->valid());
    vorn::ec_point got = to_point(*key);
    FUZZ_CHECK(got.obj, "recovered the point at infinity: " + fuzz::hex(c.data, 65));
    FUZZ_CHECK(expected.obj, "recovered a key where OpenSSL finds none: " + fuzz::hex(c.data, 65));
    FUZZ_CHECK(same_point(got, expected), "recovered another point than OpenSSL");
    bignum rn(BN_new());
    vorn::bn_ctx ctx(BN_CTX_new());
    BN_nnmod(rn.get(), r.get(), order(), ctx);
    FUZZ_CHECK(ecdsa_verifies(rn.get(), s.get(), digest, got), "the recovered key does not verify the signature");
    r1::compact_signature other = c;
    other.data[0] = static_cast<unsigned char>(header < 31 ? header + 4 : header - 4);
    FUZZ_CHECK(r1::public_key(other, digest).serialize() == key->serialize(),
               "the compressed flag of the header does not change the key");
    return key;
  } catch (const vorn::exception& e) {
    const std::string format = fuzz::first_format(e);
    if (!header_ok) {
      FUZZ_CHECK(format == "unable to reconstruct public key from signature", fuzz::describe(e));
    } else if (high_s) {
      FUZZ_CHECK(format == "invalid high s-value encountered in r1 signature", fuzz::describe(e));
    } else {
      FUZZ_CHECK(!expected.obj, "refused a signature that OpenSSL recovers: " + fuzz::describe(e));
    }
    return nullptr;
  }
}

// Signs with the secret and nonce the way ECDSA does, and checks that the signature, which
// OpenSSL verifies, recovers to the signer's key.
void check_signed(const vorn::sha256& digest, const vorn::sha256& secret,
                  const vorn::sha256& nonce) {
  vorn::bn_ctx ctx(BN_CTX_new());
  bignum d = from_bytes(secret.data(), 32), k = from_bytes(nonce.data(), 32);
  BN_nnmod(d.get(), d.get(), order(), ctx);
  BN_nnmod(k.get(), k.get(), order(), ctx);
  if (BN_is_zero(d.get()) || BN_is_zero(k.get())) return;
  vorn::ec_point Q(EC_POINT_new(group())), K(EC_POINT_new(group()));
  bignum r(BN_new()), s(BN_new()), kinv(BN_new()), e = from_bytes(digest.data(), 32);
  FUZZ_CHECK(EC_POINT_mul(group(), Q, d.get(), nullptr, nullptr, ctx) &&
             EC_POINT_mul(group(), K, k.get(), nullptr, nullptr, ctx) &&
             EC_POINT_get_affine_coordinates(group(), K, r.get(), nullptr, ctx) &&
             BN_nnmod(r.get(), r.get(), order(), ctx));
  // s = k⁻¹·(e + r·d)
  FUZZ_CHECK(BN_mod_mul(s.get(), r.get(), d.get(), order(), ctx) && BN_mod_add(s.get(), s.get(), e.get(), order(), ctx) &&
             BN_mod_inverse(kinv.get(), k.get(), order(), ctx) &&
             BN_mod_mul(s.get(), s.get(), kinv.get(), order(), ctx));
  if (BN_is_zero(r.get()) || BN_is_zero(s.get())) return;
  FUZZ_CHECK(ecdsa_verifies(r.get(), s.get(), digest, Q), "OpenSSL verifies the signature");

  // Recovery takes the low s only; n − s is a signature of the same key.
  bignum half(BN_dup(order()));
  BN_rshift1(half.get(), half.get());
  if (BN_cmp(s.get(), half.get()) > 0) BN_sub(s.get(), order(), s.get());
  r1::compact_signature c;
  BN_bn2binpad(r.get(), c.data + 1, 32);
  BN_bn2binpad(s.get(), c.data + 33, 32);
  int found = 0;
  for (int recid = 0; recid < 4; ++recid) {
    c.data[0] = static_cast<unsigned char>(27 + 4 + recid);
    auto key = check_recovery(c, digest);
    if (key && same_point(to_point(*key), Q)) ++found;
  }
  FUZZ_CHECK(found == 1, std::to_string(found) + " recovery ids give the signer's key");

  // The library's own conversion finds that id.
  ec_key signer(EC_KEY_new());
  EC_KEY_set_group(signer.get(), group());
  EC_KEY_set_private_key(signer.get(), d.get());
  EC_KEY_set_public_key(signer.get(), Q);
  r1::public_key_data pub;
  fuzz::p256::encode(Q, reinterpret_cast<unsigned char*>(pub.data), 33);
  vorn::ecdsa_sig sig(ECDSA_SIG_new());
  ECDSA_SIG_set0(sig, BN_dup(r.get()), BN_dup(s.get()));
  const r1::compact_signature compact = r1::signature_from_ecdsa(signer.get(), pub, sig, digest);
  FUZZ_CHECK(compact.data[0] >= 31 && compact.data[0] <= 34);
  FUZZ_CHECK(std::memcmp(compact.data + 1, c.data + 1, 64) == 0, "the low-s signature is kept as it is");
  FUZZ_CHECK(r1::public_key(compact, digest).serialize() == pub);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t mode = in.byte();
  const r1::compact_signature c = in.array<r1::compact_signature>();
  vorn::sha256 digest, secret, nonce;
  in.bytes(digest.data(), 32);
  in.bytes(secret.data(), 32);
  in.bytes(nonce.data(), 32);
  if (mode & 1)
    check_signed(digest, secret, nonce);
  else
    check_recovery(c, digest);
  return 0;
}
