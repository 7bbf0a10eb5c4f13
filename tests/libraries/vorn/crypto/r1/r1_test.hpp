#pragma once
// Helpers shared by the secp256r1 tests: curve constants, fixtures built with OpenSSL
// directly, and the first message of an expected exception.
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

#include <hex.hpp>

// The module's internal functions, tested directly.
#include "p256_arith.hpp"
#include "p256_impl.hpp"

namespace r1_test {

namespace r1 = vorn::crypto::r1;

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

using vorn::testing::unhex;

template <size_t N>
vorn::array<char, N> to_array(const std::vector<unsigned char>& bytes) {
  vorn::array<char, N> a;
  if (!bytes.empty()) std::memcpy(a.data, bytes.data(), std::min(N, bytes.size()));
  return a;
}

/// The compact signature with header `h` and the numbers r and s.
inline r1::compact_signature compact(int h, const BIGNUM* r, const BIGNUM* s) {
  r1::compact_signature c;
  c[0] = static_cast<unsigned char>(h);
  BN_bn2binpad(r, &c[1], 32);
  BN_bn2binpad(s, &c[33], 32);
  return c;
}

/// The format of the first log message of the `Ex` that `f` throws, or a note that it threw
/// nothing or something else. `messages`, when given, receives the number of log messages.
template <typename Ex = vorn::exception>
std::string thrown(const std::function<void()>& f, size_t* messages = nullptr) {
  try {
    f();
  } catch (const Ex& e) {
    if (messages) *messages = e.get_log().size();
    return e.get_log().empty() ? "<no message>" : e.get_log().front().get_format();
  } catch (const std::exception& e) {
    return std::string("<other exception: ") + e.what() + ">";
  }
  return "<nothing thrown>";
}

}  // namespace r1_test
