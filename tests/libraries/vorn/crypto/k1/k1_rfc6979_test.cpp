// Known answers for deterministic signing, from an RFC 6979 (HMAC-SHA256) nonce generator
// and ECDSA written here on OpenSSL's big numbers and points alone.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>

#include <secp256k1.h>
#include <secp256k1_legacy/secp256k1.hpp>
#include <vorn/crypto/openssl_handles.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using bytes = std::vector<unsigned char>;

// HMAC reports its output length through len, 32 bytes for SHA-256, so out is filled exactly and
// can be fed straight back in as the next key or message.
bytes hmac(const bytes& key, const bytes& msg) {
  unsigned char out[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), msg.data(), msg.size(), out, &len);
  return bytes(out, out + len);
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

using bn = vorn::ssl_bignum;
bn num(const unsigned char* b32) { return bn(BN_bin2bn(b32, 32, nullptr)); }
// Pads on the left with zeros to a fixed 32 bytes, so 1 becomes 31 zero bytes and 01. The seed
// material and both signature halves depend on this width.
bytes to32(const BIGNUM* b) {
  bytes out(32);
  BN_bn2binpad(b, out.data(), 32);
  return out;
}

// The members are built in declaration order, so group and ctx exist before the constructor body
// fills n. ctx is mutable because OpenSSL writes to it in calls made through a const curve.
struct curve {
  vorn::ec_group group{EC_GROUP_new_by_curve_name(NID_secp256k1)};
  mutable vorn::bn_ctx ctx{BN_CTX_new()};  // scratch space
  bn n;
  curve() { EC_GROUP_get_order(group, n, ctx); }
};

/// The candidate nonces of RFC 6979 section 3.2 for secret x and digest h, in order.
class rfc6979 {
 public:
  rfc6979(const curve& c, const bytes& x, const bytes& h) {
    bn hn = num(h.data());
    // A 256-bit digest can be at or above n: 2^256 - 1 becomes 2^256 - 1 - n here, and a digest
    // below n stays as it is.
    BN_nnmod(hn, hn, c.n, c.ctx);  // bits2octets
    const bytes h1 = to32(hn);
    _v.assign(32, 0x01);
    _k.assign(32, 0x00);
    // Two rounds mix in the secret and digest, told apart by the 0x00 and 0x01 byte after V. Each
    // new K must be in place before V is recomputed with it.
    _k = hmac(_k, cat({_v, {0x00}, x, h1}));
    _v = hmac(_k, _v);
    _k = hmac(_k, cat({_v, {0x01}, x, h1}));
    _v = hmac(_k, _v);
  }
  // The first call only advances V. Later calls first rekey with V and a zero byte, so the object
  // has to be asked for its candidates in sequence and cannot go back.
  bytes next() {
    if (!_first) {
      _k = hmac(_k, cat({_v, {0x00}}));
      _v = hmac(_k, _v);
    }
    _first = false;
    _v = hmac(_k, _v);
    return _v;
  }

 private:
  bytes _k, _v;
  bool _first = true;
};

/// The compact signature (header 31 + recovery id) with nonce k, s in the lower half.
bytes ecdsa(const curve& c, const bytes& x, const bytes& h, const bytes& k) {
  bn kn = num(k.data()), xn = num(x.data()), hn = num(h.data());
  vorn::ec_point R(EC_POINT_new(c.group));
  EC_POINT_mul(c.group, R, kn, nullptr, nullptr, c.ctx);
  bn rx, ry, r, s, kinv, half;
  EC_POINT_get_affine_coordinates(c.group, R, rx, ry, c.ctx);
  // Bit 0 holds the parity of R's y. Bit 1 records that R's x was at least n, which the reduction
  // to r on the next line would otherwise lose.
  int recid = (BN_is_odd(ry) ? 1 : 0) | (BN_cmp(rx, c.n) >= 0 ? 2 : 0);
  BN_nnmod(r, rx, c.n, c.ctx);
  // s is built in place as (r * x + h) / k mod n, the division being a product with the inverse of
  // k.
  BN_mod_mul(s, r, xn, c.n, c.ctx);
  BN_mod_add(s, s, hn, c.n, c.ctx);
  BN_mod_inverse(kinv, kn, c.n, c.ctx);
  BN_mod_mul(s, s, kinv, c.n, c.ctx);
  BN_rshift1(half, c.n);
  // n is odd, so half is (n - 1) / 2 and exactly one of s and n - s is at most half. Negating s
  // stands for negating R, which flips the parity of y, so recovery id 2 turns into 3.
  if (BN_cmp(s, half) > 0) {
    BN_sub(s, c.n, s);
    recid ^= 1;
  }
  return cat({{static_cast<unsigned char>(31 + recid)}, to32(r), to32(s)});
}

bool canonical(const bytes& sig) {
  vorn::ecc::compact_signature c;
  std::memcpy(c.begin(), sig.data(), 65);
  return vorn::ecc::public_key::is_canonical(c);
}

bytes as_bytes(const vorn::sha256& d) {
  return bytes(reinterpret_cast<const unsigned char*>(d.data()),
               reinterpret_cast<const unsigned char*>(d.data()) + 32);
}

struct signing_case {
  std::string secret;  // hex, or a text whose SHA-256 is the secret
  std::string digest;
};

std::vector<signing_case> cases() {
  std::vector<signing_case> v = {
      {"0000000000000000000000000000000000000000000000000000000000000001", "sample"},
      {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", "test"},
      // A digest above the order is reduced before it seeds the generator.
      {"c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721", ""},
  };
  for (int i = 0; i < 24; ++i)
    v.push_back({"key " + std::to_string(i), "msg " + std::to_string(i)});
  return v;
}

vorn::sha256 secret_of(const std::string& s) {
  // Length picks the reading: 64 characters are parsed as hex, while "key 0" with its 5 characters
  // is hashed.
  return s.size() == 64 ? vorn::sha256(s) : vorn::sha256::hash(s);
}
vorn::sha256 digest_of_case(const std::string& d) {
  return d.empty()
             ? vorn::sha256("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")
             : vorn::sha256::hash(d);
}

TEST(K1Rfc6979, LayerNonceAttemptKIsTheKthCandidate) {
  const curve c;
  for (const auto& tc : cases()) {
    const bytes x = as_bytes(secret_of(tc.secret)), h = as_bytes(digest_of_case(tc.digest));
    rfc6979 gen(c, x, h);
    // The layer's function takes the attempt number and starts afresh on each call, while gen
    // keeps its state. Attempt 0 therefore pairs with the first next(), attempt 3 with the fourth.
    for (unsigned attempt = 0; attempt < 4; ++attempt) {
      unsigned char nonce[32];
      ASSERT_EQ(secp256k1_legacy::secp256k1_nonce_function_default(nonce, h.data(), x.data(),
                                                                   attempt, nullptr),
                1);
      EXPECT_EQ(hex(nonce, 32), hex(gen.next().data(), 32)) << tc.secret << " " << attempt;
    }
  }
}

// The layer's generator must also agree with the current library's, extra data included.
TEST(K1Rfc6979, LayerNoncesEqualTheCurrentLibrarysDefault) {
  unsigned char extra[32];
  for (int i = 0; i < 32; ++i) extra[i] = static_cast<unsigned char>(i * 7);
  for (const auto& tc : cases()) {
    const bytes x = as_bytes(secret_of(tc.secret)), h = as_bytes(digest_of_case(tc.digest));
    for (const unsigned char* data :
         {static_cast<const unsigned char*>(nullptr), static_cast<const unsigned char*>(extra)}) {
      for (unsigned attempt = 0; attempt < 3; ++attempt) {
        unsigned char ours[32], theirs[32];
        ASSERT_EQ(secp256k1_legacy::secp256k1_nonce_function_rfc6979(ours, h.data(), x.data(),
                                                                     attempt, data),
                  1);
        // The two functions order their last arguments differently: here a null algorithm tag and
        // the extra data come before the attempt number.
        ASSERT_EQ(::secp256k1_nonce_function_rfc6979(theirs, h.data(), x.data(), nullptr,
                                                     const_cast<unsigned char*>(data), attempt),
                  1);
        EXPECT_EQ(hex(ours, 32), hex(theirs, 32)) << tc.secret << " " << attempt;
      }
    }
  }
}

TEST(K1Rfc6979, SignaturesMatchTheIndependentComputation) {
  const curve c;
  int retried = 0;
  for (const auto& tc : cases()) {
    const vorn::sha256 secret = secret_of(tc.secret), digest = digest_of_case(tc.digest);
    const bytes x = as_bytes(secret), h = as_bytes(digest);
    const auto key = vorn::ecc::private_key::regenerate(secret);

    // Signing draws from the second candidate on, one more per canonical retry.
    rfc6979 gen(c, x, h);
    gen.next();
    bytes expected = ecdsa(c, x, h, gen.next());
    EXPECT_EQ(hex(key.sign_compact(digest, false)), hex(expected.data(), 65)) << tc.secret;
    // Counted once per case, before the loop, however many retries follow.
    if (!canonical(expected)) ++retried;
    while (!canonical(expected)) expected = ecdsa(c, x, h, gen.next());
    EXPECT_EQ(hex(key.sign_compact(digest, true)), hex(expected.data(), 65)) << tc.secret;
  }
  // With no retry, both signing modes would have been compared with the same signature in every
  // case, leaving the canonical loop untested.
  EXPECT_GT(retried, 0) << "no case exercised a canonical retry";
}

}  // namespace
