// Public-key recovery, point offsets and shared secrets.
#include "r1_test.hpp"

#include <openssl/ecdsa.h>
#include <openssl/sha.h>

namespace {

using namespace r1_test;

// Members initialise in the order they are declared, and the later ones read the earlier: sig
// needs key and digest, signer needs key. Moving sig or signer above them would read objects not
// yet built. Each instance draws its own key.
struct signed_digest {
  r1::private_key key = random_key();
  vorn::sha256 digest = vorn::sha256::hash("recover me");
  r1::compact_signature sig = key.sign_compact(digest);
  r1::public_key_data signer = key.get_public_key().serialize();
};

const char* unable = "unable to reconstruct public key from signature";

TEST(R1Recover, HeadersWithAndWithoutTheCompressedFlagRecoverTheSameKey) {
  signed_digest s;
  r1::compact_signature lowered = s.sig;
  // A header of 31 to 34 becomes 27 to 30 and still names the same recovery id: 32 turns into 28,
  // and both mean id 1.
  lowered[0] -= 4;
  EXPECT_EQ(r1::public_key(s.sig, s.digest, true).serialize(), s.signer);
  EXPECT_EQ(r1::public_key(lowered, s.digest, false).serialize(), s.signer);
  // Another digest recovers another key.
  EXPECT_NE(r1::public_key(s.sig, vorn::sha256::hash("other"), true).serialize(), s.signer);
}

TEST(R1Recover, RefusedSignatures) {
  signed_digest s;
  // The order is odd and the halving rounds down, so half is (n − 1)/2, the largest s accepted.
  // One more gives the smallest s that is refused.
  const bn half = half_order();
  bn above_half(half);
  BN_add_word(above_half, 1);
  const BIGNUM* r = nullptr;
  r1::compact_signature c = s.sig;
  bn sig_r = from_bytes(&c[1], 32);
  r = sig_r;
  bn p_minus_n;
  // With recovery id 2 the nonce point's x is r + n. Choosing r = p − n makes that exactly p, the
  // first value outside the field.
  BN_sub(p_minus_n, field_prime(), order());

  // R = e·G with s = 1: the recovered point r⁻¹(s·R − e·G) is the point at infinity.
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ec_point eG(EC_POINT_new(group()));
  bn eG_x, eG_y;
  // With no second point or scalar, this computes the generator term alone, e·G.
  ASSERT_TRUE(EC_POINT_mul(group(), eG, from_bytes(s.digest.data(), 32), nullptr, nullptr, ctx));
  ASSERT_TRUE(EC_POINT_get_affine_coordinates(group(), eG, eG_x, eG_y, ctx));
  // The x of e·G is about to serve as r, which has to be below n, while a coordinate may be
  // anything below p.
  ASSERT_LT(BN_cmp(eG_x, order()), 0);
  const vorn::sha256 zero_digest;

  struct refusal {
    std::string name;
    r1::compact_signature sig;
    std::string message;
    const vorn::sha256* digest = nullptr;  // the signed digest when null
  };
  auto with_header = [&](int h) {
    r1::compact_signature x = s.sig;
    x[0] = static_cast<unsigned char>(h);
    return x;
  };
  // Headers 26 and 35 lie just outside the accepted 27 to 34. In the last row the parity added to
  // 31 selects R = e·G; the other parity would select −e·G, and the recovered point would be
  // r⁻¹(−2e·G), which is not infinity.
  const std::vector<refusal> cases = {
      {"header 26", with_header(26), unable},
      {"header 35", with_header(35), unable},
      // The header is refused before s is read.
      {"header 35, s above n/2", compact(35, r, above_half), unable},
      {"header 0", with_header(0), unable},
      {"s above n/2", compact(s.sig[0], r, above_half),
       "invalid high s-value encountered in r1 signature"},
      {"s above n/2, uncompressed header", compact(s.sig[0] - 4, r, above_half),
       "invalid high s-value encountered in r1 signature"},
      {"r = 0", compact(31, bn("0"), bn("1234")), unable},
      // r + n is not below p, so recovery ids 2 and 3 name no x.
      {"x = r + n beyond p", compact(33, p_minus_n, bn("1234")), unable},
      {"s = 0", compact(31, r, bn("0")), unable},
      {"s = 0, zero digest: the point at infinity", compact(31, r, bn("0")), unable, &zero_digest},
      {"s·R = e·G: the point at infinity", compact(31 + BN_is_odd(eG_y), eG_x, bn("1")), unable},
  };
  for (const refusal& c : cases) {
    // Each refusal has to give the same message whichever way the flag is set.
    for (bool flag : {true, false}) {
      EXPECT_EQ(thrown([&] { r1::public_key(c.sig, c.digest ? *c.digest : s.digest, flag); }),
                c.message)
          << c.name;
    }
  }

  // s = n/2 passes the test for a high s: what follows is an ordinary recovery.
  r1::compact_signature at_half = compact(31, r, half);
  // Only the high-s message is ruled out. Since half replaces the s that was signed, a key
  // recovered here would not be the signer's, so none is compared.
  EXPECT_NE(thrown([&] { r1::public_key(at_half, s.digest, true); }),
            "invalid high s-value encountered in r1 signature");
}

TEST(R1Recover, RecoveryFunctionResultCodes) {
  signed_digest s;
  const unsigned char* msg = reinterpret_cast<const unsigned char*>(s.digest.data());
  // ECDSA_SIG_set0 takes ownership of the numbers it is given, so it gets duplicates and the
  // caller's r and sv can be used again in later calls.
  auto recover = [&](const BIGNUM* r, const BIGNUM* sv, int recid, EC_KEY* key) {
    vorn::ecdsa_sig sig(ECDSA_SIG_new());
    ECDSA_SIG_set0(sig, BN_dup(r), BN_dup(sv));
    return r1::ECDSA_SIG_recover_key_GFp(key, sig, msg, 32, recid, 1);
  };
  bn r = from_bytes(&s.sig[1], 32);
  bn sv = from_bytes(&s.sig[33], 32);
  bn p_minus_n;
  BN_sub(p_minus_n, field_prime(), order());
  // An x with no point: try small values until one names none.
  bn no_point("1");
  {
    vorn::ec_point p(EC_POINT_new(group()));
    // Setting the point fails when the curve equation has no square root for this x. About half of
    // all x values have none, so the loop ends after a few steps, with no_point at the first such
    // value.
    while (EC_POINT_set_compressed_coordinates(group(), p, no_point, 0, nullptr))
      BN_add_word(no_point, 1);
    // The failed attempt that ended the loop left an entry in OpenSSL's error queue.
    ERR_clear_error();
  }

  vorn::ec_key key(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  // The compact header is 31 plus the recovery id, so subtracting 31 gives the id this function
  // expects. On success the recovered point is stored in key.
  EXPECT_EQ(recover(r, sv, s.sig[0] - 31, key), 1);
  r1::public_key_data recovered;
  EC_POINT_point2oct(group(), EC_KEY_get0_public_key(key), POINT_CONVERSION_COMPRESSED,
                     reinterpret_cast<unsigned char*>(recovered.data), 33, nullptr);
  EXPECT_EQ(recovered, s.signer);

  // These three give 0: x = r + n equals p, x has no point on the curve, and s is zero.
  EXPECT_EQ(recover(p_minus_n, sv, 2, key), 0);
  EXPECT_EQ(recover(no_point, sv, 0, key), 0);
  EXPECT_EQ(recover(r, bn("0"), s.sig[0] - 31, key), 0);
  // x = 0 is a point, but r = 0 has no inverse.
  EXPECT_EQ(recover(bn("0"), sv, 0, key), -1);
  // Failures leave the key as it was.
  recovered = r1::public_key_data();
  // The buffer was cleared first, so a match must come from the point still held in key, not from
  // the bytes of the earlier export.
  EC_POINT_point2oct(group(), EC_KEY_get0_public_key(key), POINT_CONVERSION_COMPRESSED,
                     reinterpret_cast<unsigned char*>(recovered.data), 33, nullptr);
  EXPECT_EQ(recovered, s.signer);

  EXPECT_EQ(thrown([&] { recover(r, sv, 0, nullptr); }), "null key");
}

TEST(R1Offset, AddAndMultComputeTheSameSum) {
  r1::private_key key = random_key();
  r1::public_key pub = key.get_public_key();
  vorn::sha256 digest = vorn::sha256::hash("offset");
  r1::public_key sum = pub.add(digest);
  EXPECT_EQ(sum.serialize(), pub.mult(digest).serialize());

  // P + d·G is the public key of the secret (k + d) mod n.
  bn secret;
  vorn::bn_ctx ctx(BN_CTX_new());
  // The sum k + d can pass n, and the reduction brings it back to the range of a secret.
  BN_mod_add(secret, from_bytes(key.get_secret().data(), 32), from_bytes(digest.data(), 32),
             order(), ctx);
  EXPECT_EQ(sum.serialize(),
            r1::private_key::regenerate(to_digest(secret)).get_public_key().serialize());
}

TEST(R1Offset, AddChecksItsRangeAndTheSum) {
  r1::private_key key = random_key();
  r1::public_key pub = key.get_public_key();

  // n·G is the point at infinity, so adding n gives the key back.
  EXPECT_EQ(pub.add(to_digest(order())).serialize(), pub.serialize());

  // The limit is inclusive: n was accepted above, and n + 1 is the smallest digest refused. It
  // still fits in 32 bytes, as to_digest requires.
  bn n_plus_1(order());
  BN_add_word(n_plus_1, 1);
  vorn::sha256 too_big = to_digest(n_plus_1);
  try {
    (void)pub.add(too_big);
    // Without this, an accepted digest would skip the catch block and the test would pass.
    ADD_FAILURE() << "accepted a digest above the order";
  } catch (const vorn::exception& e) {
    // Stops the test before the second entry is indexed if the exception carries fewer messages.
    ASSERT_EQ(e.get_log().size(), 2u);
    EXPECT_EQ(e.get_log()[0].get_format(), "digest > group order");
    EXPECT_EQ(e.get_log()[1].get_format(), "digest: ${digest}");
    EXPECT_EQ(e.get_log()[1].get_context().level(), vorn::log_level::debug);
    EXPECT_EQ(e.get_log()[1].get_message(), "digest: " + too_big.str());
  }

  // d·G = −P.
  bn negated;
  // With d = n − k the sum is k·G + (n − k)·G = n·G, the point at infinity.
  BN_sub(negated, order(), from_bytes(key.get_secret().data(), 32));
  // The text is compared exactly, including its two spaces.
  EXPECT_EQ(thrown([&] { (void)pub.add(to_digest(negated)); }), "point at  infinity");
}

TEST(R1Offset, EmptyKeysCannotBeOffset) {
  r1::public_key empty;
  vorn::sha256 digest = vorn::sha256::hash("x");
  EXPECT_EQ(thrown([&] { (void)empty.add(digest); }), "cannot offset an empty public key");
  EXPECT_EQ(thrown([&] { (void)empty.mult(digest); }), "cannot offset an empty public key");
}

TEST(R1SharedSecret, BothSidesAgreeOnTheHashOfTheSharedX) {
  r1::private_key a = random_key();
  r1::private_key b = random_key();
  vorn::sha512 secret = a.get_shared_secret(b.get_public_key());
  // Both sides reach the same point, since a·(b·G) = b·(a·G).
  EXPECT_EQ(secret, b.get_shared_secret(a.get_public_key()));

  // The shared point is a·B; its x, hashed.
  vorn::ec_point shared(EC_POINT_new(group()));
  r1::public_key_point_data bp = b.get_public_key().serialize_ecc_point();
  vorn::ec_point B(EC_POINT_new(group()));
  EC_POINT_oct2point(group(), B, reinterpret_cast<const unsigned char*>(bp.data), 65, nullptr);
  // The null scalar leaves out the generator term, so the result is a·B alone.
  EC_POINT_mul(group(), shared, nullptr, B, from_bytes(a.get_secret().data(), 32), nullptr);
  bn x;
  EC_POINT_get_affine_coordinates(group(), shared, x, nullptr, nullptr);
  unsigned char xb[32];
  // Pads x to 32 bytes. An x with a leading zero byte would otherwise be hashed as a shorter input
  // and give a different secret.
  BN_bn2binpad(x, xb, 32);
  vorn::sha512 expected = vorn::sha512::hash(reinterpret_cast<const char*>(xb), 32);
  EXPECT_EQ(secret, expected);
}

TEST(R1SharedSecret, RefusesEmptyKeysAndThePointAtInfinity) {
  r1::private_key a = random_key();
  // The text names the condition that failed, which tells an empty private key from an empty
  // public key in the next check.
  EXPECT_EQ(thrown<vorn::assert_exception>(
                [&] { (void)r1::private_key().get_shared_secret(a.get_public_key()); }),
            "my->_key != nullptr: ");
  EXPECT_EQ(thrown<vorn::assert_exception>([&] { (void)a.get_shared_secret(r1::public_key()); }),
            "other.my->_key != nullptr: ");

  // mult does not test for infinity: P + (n − k)·G is the point at infinity.
  r1::private_key b = random_key();
  bn negated;
  BN_sub(negated, order(), from_bytes(b.get_secret().data(), 32));
  r1::public_key infinity = b.get_public_key().mult(to_digest(negated));
  // The key holds a point, so it counts as valid and passes the check for empty keys. The refusal
  // must therefore come from the computation itself, as infinity has no x to hash.
  ASSERT_TRUE(infinity.valid());
  EXPECT_EQ(thrown([&] { (void)a.get_shared_secret(infinity); }),
            "unable to compute shared secret");
}

TEST(R1SharedSecret, DerivationRefusesBuffersBelow64Bytes) {
  const char in[32] = {1, 2, 3};
  unsigned char out[64] = {};
  // One byte short of a SHA-512 digest: the call returns null and leaves the length as it was.
  size_t small = 63;
  EXPECT_EQ(r1::ecies_key_derivation(in, sizeof(in), out, &small), nullptr);
  EXPECT_EQ(small, 63u);
  // The length is read as the capacity and written back as the size of the result, so 80 comes
  // back as 64.
  size_t large = 80;
  EXPECT_EQ(r1::ecies_key_derivation(in, sizeof(in), out, &large), out);
  EXPECT_EQ(large, 64u);
  vorn::sha512 expected = vorn::sha512::hash(in, sizeof(in));
  EXPECT_EQ(std::memcmp(out, expected.data(), 64), 0);
}

}  // namespace
