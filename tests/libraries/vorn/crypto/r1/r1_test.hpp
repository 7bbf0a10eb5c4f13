#pragma once
// Helpers shared by the secp256r1 tests: curve constants, fixtures built with OpenSSL
// directly, and the shared test helpers they use.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/r1.hpp>
#include <vorn/exception.hpp>

#include <arrays.hpp>
#include <failure.hpp>
#include <hex.hpp>
#include <random.hpp>

// The module's internal functions, tested directly.
#include "p256_arith.hpp"
#include "p256_impl.hpp"

namespace r1_test {

namespace r1 = vorn::crypto::r1;

/// A key drawn from the tests' seeded source, so that a failure replays from its seed.
inline r1::private_key random_key() {
  vorn::sha256 secret;
  vorn::testing::random_bytes(secret.data(), secret.data_size());
  secret.data()[0] &= 0x7f;  // below the order
  secret.data()[31] |= 1;    // and never zero
  return r1::private_key::regenerate(secret);
}

/// An owned big number that copies deeply: zero, or the number of a hex text.
struct bn : vorn::ssl_bignum {
  bn() = default;
  explicit bn(const std::string& hex) : vorn::ssl_bignum(parse(hex)) {}
  bn(const bn& o) : vorn::ssl_bignum(BN_dup(o)) {}

 private:
  static BIGNUM* parse(const std::string& hex) {
    BIGNUM* b = nullptr;
    BN_hex2bn(&b, hex.c_str());
    return b;
  }
};

inline const EC_GROUP* group() {
  static const vorn::ec_group g(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  return g;
}
inline bn order() {
  bn n;
  EC_GROUP_get_order(group(), n, nullptr);
  return n;
}
inline bn half_order() {
  bn h;
  BN_rshift1(h, order());
  return h;
}
inline bn field_prime() {
  bn p;
  EC_GROUP_get_curve(group(), p, nullptr, nullptr, nullptr);
  return p;
}

/// The 32 big-endian bytes of `n` (which must fit), as a digest or secret.
inline vorn::sha256 to_digest(const BIGNUM* n) {
  vorn::sha256 d;
  BN_bn2binpad(n, reinterpret_cast<unsigned char*>(d.data()), 32);
  return d;
}
inline bn from_bytes(const void* p, size_t len) {
  bn n;
  BN_bin2bn(static_cast<const unsigned char*>(p), static_cast<int>(len), n);
  return n;
}

using vorn::testing::array_of;
using vorn::testing::fill;
using vorn::testing::thrown;
using vorn::testing::unhex;

/// The compact signature with header `h` and the numbers r and s.
inline r1::compact_signature compact(int h, const BIGNUM* r, const BIGNUM* s) {
  r1::compact_signature c;
  c[0] = static_cast<unsigned char>(h);
  BN_bn2binpad(r, &c[1], 32);
  BN_bn2binpad(s, &c[33], 32);
  return c;
}

}  // namespace r1_test
