// The cached group constants, the derivation-message helpers, child keys and shared secrets.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <vorn/crypto/k1_curve.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using vorn::ecc::private_key;
using vorn::ecc::public_key;
namespace detail = vorn::ecc::detail;

// The half order is n / 2 rounded down: n is odd, so its last bytes 364141 become 1b20a0 and the
// remainder is dropped.
TEST(K1Curve, OrderAndHalfOrderAreCachedBigEndianValues) {
  EXPECT_EQ(detail::get_curve_order().str(),
            "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
  EXPECT_EQ(detail::get_half_curve_order().str(),
            "7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");
  // Comparing addresses, not values, shows that repeated calls hand out one stored object instead
  // of building a new one each time.
  EXPECT_EQ(&detail::get_curve_order(), &detail::get_curve_order());
  EXPECT_EQ(&detail::get_half_curve_order(), &detail::get_half_curve_order());
  EXPECT_EQ(&detail::get_curve(), &detail::get_curve());
  EXPECT_EQ(EC_GROUP_get_curve_name(detail::get_curve()), NID_secp256k1);
  EXPECT_EQ(detail::_get_curve_order(), detail::get_curve_order());
}

TEST(K1Curve, MessageHelpersLayBytesOutBigEndian) {
  vorn::sha512 h;
  // Each byte holds its own position, so the left half must read 0 to 31 and the right half 32 to
  // 63; a swapped or shifted half shows at once.
  for (int i = 0; i < 64; ++i) h.data()[i] = static_cast<char>(i);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(detail::_left(h).data()[i], i);
    EXPECT_EQ(detail::_right(h).data()[i], 32 + i);
  }

  // The 0xee bytes on both sides are guards: _put must write exactly four bytes at p and move p
  // past them, from buf + 1 to buf + 5. A plain copy of the integer on a little-endian machine
  // would give 04030201.
  unsigned char buf[6] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
  unsigned char* p = buf + 1;
  detail::_put(&p, 0x01020304u);
  EXPECT_EQ(p, buf + 5);
  EXPECT_EQ(hex(buf, 6), "ee01020304ee");

  vorn::array<char, 33> key;
  key[0] = 0x02;
  // The key bytes run from 0xa1 to 0xc0 and all differ, so a byte copied to the wrong place
  // changes the message.
  for (int i = 1; i < 33; ++i) key[i] = static_cast<char>(0xa0 + i);
  const auto msg = detail::_derive_message(key, 1);
  EXPECT_EQ(std::memcmp(msg.begin(), key.begin(), 33), 0);
  EXPECT_EQ(hex(msg.begin() + 33, 4), "00000001");
  // The overload that takes the first key byte apart from the other 32 must build the same
  // message, or two callers could derive different children from one key.
  EXPECT_EQ(detail::_derive_message(key[0], key.begin() + 1, 1), msg);
  // A negative index is written as its two's complement bits, so -2 becomes fffffffe.
  EXPECT_EQ(hex(detail::_derive_message(key, -2).begin() + 33, 4), "fffffffe");
}

TEST(K1Child, PrivateAndPublicSidesAgree) {
  const private_key parent = private_key::regenerate(vorn::sha256::hash("parent"));
  for (const std::string o : {"", "a", "b"}) {
    const vorn::sha256 offset = o.empty() ? vorn::sha256() : vorn::sha256::hash(o);
    const private_key child = parent.child(offset);
    EXPECT_NE(child.get_secret(), parent.get_secret());
    // Both sides must reach the same point: the public side adds a multiple of the generator to
    // the parent point, knowing no secret, while the private side changes the scalar.
    EXPECT_EQ(child.get_public_key(), parent.get_public_key().child(offset)) << o;
  }
  // The offset is hashed together with the parent key, not added to the secret.
  EXPECT_NE(parent.child(vorn::sha256()).get_secret(),
            private_key::generate_from_seed(parent.get_secret(), vorn::sha256()).get_secret());
}

// SHA-512 of the X coordinate of d*Q, computed with OpenSSL alone.
vorn::sha512 openssl_shared_secret(const private_key& d, const public_key& q) {
  const vorn::ec_group group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  vorn::ec_point point(EC_POINT_new(group));
  const auto qb = q.serialize();
  // Reading the 33 bytes recovers Y from X and the parity byte, and fails for an X that is not on
  // the curve.
  EXPECT_TRUE(EC_POINT_oct2point(group, point, reinterpret_cast<const unsigned char*>(qb.begin()),
                                 33, nullptr));
  const vorn::ssl_bignum s(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(d.get_secret().data()), 32, nullptr));
  vorn::ec_point product(EC_POINT_new(group));
  // The null third argument leaves out the generator term, so the result is s times point alone.
  EXPECT_TRUE(EC_POINT_mul(group, product, nullptr, point, s, nullptr));
  vorn::ssl_bignum x;
  EXPECT_TRUE(EC_POINT_get_affine_coordinates(group, product, x, nullptr, nullptr));
  unsigned char xb[32];
  // The padded form keeps leading zero bytes. Without them an X below 2^248 would be hashed as
  // fewer than 32 bytes and give another secret.
  BN_bn2binpad(x, xb, 32);
  return vorn::sha512::hash(reinterpret_cast<const char*>(xb), 32);
}

TEST(K1SharedSecret, IsSymmetricAndHashesTheSharedX) {
  const private_key a = private_key::regenerate(vorn::sha256::hash("alice"));
  const private_key b = private_key::regenerate(vorn::sha256::hash("bob"));
  const vorn::sha512 ab = a.get_shared_secret(b.get_public_key());
  // a * (b * G) and b * (a * G) are the same point, so each party gets the secret from its own
  // private key and the other's public key.
  EXPECT_EQ(ab, b.get_shared_secret(a.get_public_key()));
  EXPECT_EQ(ab, openssl_shared_secret(a, b.get_public_key()));
  EXPECT_EQ(ab.data_size(), 64u);
}

TEST(K1SharedSecret, RefusesEmptyKeysAndBadInputs) {
  const private_key a = private_key::regenerate(vorn::sha256::hash("alice"));
  const public_key pub = a.get_public_key();
  // The two empty-key checks have messages of their own, which tells them apart from a failure of
  // the multiplication below.
  expect_assert([&] { (void)private_key().get_shared_secret(pub); },
                "my->_key != empty_priv: ", "get_shared_secret");
  expect_assert([&] { (void)a.get_shared_secret(public_key()); },
                "other.my->_key != empty_pub: ", "get_shared_secret");
  // This text repeats the asserted call with its casts and spacing, so rewording that call means
  // changing it here too.
  const std::string mul_call =
      "secp256k1_ec_pubkey_tweak_mul( detail::_get_context(), (unsigned char*) pub.begin(), "
      "pub.size(), (unsigned char*) my->_key.data() ): ";
  // regenerate stores the order itself without complaint; the multiplication then refuses it,
  // since a scalar must be below n.
  const private_key at_order = private_key::regenerate(detail::get_curve_order());
  expect_assert([&] { (void)at_order.get_shared_secret(pub); }, mul_call, "get_shared_secret");
  // X = 5 would need a square root of 5^3 + 7 = 132 modulo the field prime, and there is none. The
  // constructor takes the bytes all the same, so the refusal comes from the multiplication.
  const public_key off_curve(
      array_of<33>("020000000000000000000000000000000000000000000000000000000000000005"));
  expect_assert([&] { (void)a.get_shared_secret(off_curve); }, mul_call, "get_shared_secret");
}

}  // namespace
