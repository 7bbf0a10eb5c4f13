// Each curve's constants against OpenSSL's own group: the prime, the order, half the order,
// and the forms derived from them.
#include <vorn/core/curves/p256.hpp>
#include <vorn/core/curves/secp256k1.hpp>

#include <array>
#include <string>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

namespace {

using vorn::limbs::u256;

// Writes each byte as two uppercase digits, high nibble first, so 0x5C becomes "5C". Both sides of
// a comparison are rendered here, so a mismatch prints as readable numbers.
std::string hex_of(const unsigned char* b, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[b[i] >> 4], digits[b[i] & 15]};
  return s;
}

std::string hex_of(const u256& x) {
  const std::array<unsigned char, 32> b = vorn::limbs::to_bytes(x);
  return hex_of(b.data(), b.size());
}

// BN_bn2binpad pads with zeros on the left, so a small value still gives 64 digits and lines up
// with the u256 form. n must fit in 32 bytes.
std::string hex_of(const BIGNUM* n) {
  unsigned char b[32];
  BN_bn2binpad(n, b, 32);
  return hex_of(b, sizeof b);
}

struct curve {
  const char* name;
  int nid;
  u256 prime, order, half_order;
  std::array<unsigned char, 32> order_bytes;
};

TEST(Curves, ConstantsAgreeWithOpenSsl) {
  namespace k1 = vorn::curves::secp256k1;
  namespace r1 = vorn::curves::p256;
  const curve curves[] = {
      {"secp256k1", NID_secp256k1, k1::prime, k1::order, k1::half_order, k1::order_bytes},
      {"P-256", NID_X9_62_prime256v1, r1::prime, r1::order, r1::half_order, r1::order_bytes},
  };
  for (const curve& c : curves) {
    SCOPED_TRACE(c.name);
    EC_GROUP* group = EC_GROUP_new_by_curve_name(c.nid);
    ASSERT_NE(group, nullptr);
    BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new(), *n = BN_new();
    ASSERT_TRUE(EC_GROUP_get_curve(group, p, a, b, nullptr));
    ASSERT_TRUE(EC_GROUP_get_order(group, n, nullptr));
    EXPECT_EQ(hex_of(c.prime), hex_of(p));
    EXPECT_EQ(hex_of(c.order), hex_of(n));
    EXPECT_EQ(vorn::limbs::to_bytes(c.order), c.order_bytes);
    // Halves n in place, so the comparisons with the full order have to come before it. The order
    // is odd, and the shift drops the low bit: the result is (n - 1) / 2.
    ASSERT_TRUE(BN_rshift1(n, n));
    EXPECT_EQ(hex_of(c.half_order), hex_of(n));
    BN_free(p);
    BN_free(a);
    BN_free(b);
    BN_free(n);
    EC_GROUP_free(group);
  }
  // 2^256 - n and 2^256 - p, which fold a product's high half back.
  u256 sum{};
  // A sum of exactly 2^256 leaves a carry of 1 and four zero limbs.
  EXPECT_EQ(vorn::limbs::add(k1::order.data(), k1::order_complement.data(), sum.data()), 1u);
  EXPECT_EQ(sum, (u256{}));
  // The prime's upper limbs are all ones, so its complement fits one limb, and adding it to the
  // lowest limb wraps to 0.
  EXPECT_EQ(k1::prime[0] + k1::prime_complement, 0u);
}

}  // namespace
