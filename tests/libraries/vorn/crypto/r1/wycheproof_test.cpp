// The public P-256 ECDSA and ECDH vectors through the key classes.
#include "r1_test.hpp"

#include <iostream>
#include <optional>
#include <set>

#include <wycheproof.hpp>

namespace {

using namespace r1_test;
namespace wycheproof = vorn::testing::wycheproof;
using wycheproof::test_case;
using wycheproof::test_group;

// Signing works on the SHA-256 digest, so both signature tests hash the vector's message here and
// hand the key class the digest alone.
vorn::sha256 message_digest(const test_case& t) {
  return vorn::sha256::hash(reinterpret_cast<const char*>(t.msg.data()),
                            static_cast<uint32_t>(t.msg.size()));
}

r1::public_key group_key(const test_group& g) { return r1::public_key(array_of<65>(g.public_key)); }

TEST(R1Wycheproof, DerSignaturesThroughVerify) {
  VORN_REQUIRE_TESTDATA(file, "wycheproof", "ecdsa_secp256r1_sha256_test.json");
  const wycheproof::suite suite = wycheproof::load(file);
  size_t accepted = 0;
  // An ASSERT inside this lambda returns from the lambda, not from the test, so the count and the
  // checks after the loop are still reached.
  size_t count = suite.for_each([&](const test_group& g, const test_case& t) {
    ASSERT_NE(t.result, "acceptable") << "no such vectors were expected";
    bool verified = false;
    // A signature longer than the fixed buffer cannot be passed to verify. It stays unverified,
    // which is right as long as the vector is not marked valid.
    if (t.sig.size() <= sizeof(r1::der_signature)) {
      r1::public_key key = group_key(g);
      // Shorter encodings are filled up with zeros to 72 bytes, so a valid signature has to verify
      // with that padding behind it.
      verified = key.verify(message_digest(t), array_of<72>(t.sig, fill::zero_pad));
    }
    accepted += verified;
    EXPECT_EQ(verified, t.result == "valid") << t.describe();
  });
  EXPECT_EQ(count, suite.number_of_tests);
  // Without this, a file holding nothing but invalid vectors would pass.
  EXPECT_GT(accepted, 0u);
  std::cout << count << " DER vectors, " << accepted << " verified\n";
}

TEST(R1Wycheproof, P1363SignaturesThroughRecovery) {
  VORN_REQUIRE_TESTDATA(file, "wycheproof", "ecdsa_secp256r1_sha256_p1363_test.json");
  const wycheproof::suite suite = wycheproof::load(file);
  // Recovery does not range-check r: these invalid vectors carry another encoding of a valid
  // signature that it accepts.
  const std::set<size_t> other_encodings_of_valid = {};
  const bn half = half_order();
  size_t run = 0;
  size_t count = suite.for_each([&](const test_group& g, const test_case& t) {
    ASSERT_NE(t.result, "acceptable") << "no such vectors were expected";
    if (t.sig.size() != 64) {
      EXPECT_EQ(t.result, "invalid")
          << t.describe() << ": a compact signature holds 64 bytes of r and s";
      return;
    }
    // Signatures with s above half the group order are left out of the recovery check. They still
    // count as vectors but not in run.
    if (BN_cmp(from_bytes(t.sig.data() + 32, 32), half) > 0) return;
    ++run;
    const r1::public_key_data expected = group_key(g).serialize();
    const vorn::sha256 digest = message_digest(t);
    bool recovered = false;
    // The vector does not say which recovery id belongs to it, so all four are tried, with header
    // bytes 31 to 34. One match with the group's key is enough.
    for (int recid = 0; recid < 4; ++recid) {
      r1::compact_signature c;
      c[0] = static_cast<unsigned char>(31 + recid);
      std::memcpy(&c[1], t.sig.data(), 64);
      try {
        // Some ids give no key and throw. The handler swallows that so that the remaining ids
        // still get their turn.
        recovered |= r1::public_key(c, digest, true).serialize() == expected;
      } catch (const vorn::exception&) {
      }
    }
    bool should = t.result == "valid" || other_encodings_of_valid.count(t.id);
    EXPECT_EQ(recovered, should) << t.describe();
  });
  EXPECT_EQ(count, suite.number_of_tests);
  EXPECT_GT(run, 0u);
  std::cout << count << " P1363 vectors, " << run << " with a 64-byte low-s signature run\n";
}

TEST(R1Wycheproof, EcdhThroughTheDecodersAndSharedSecret) {
  VORN_REQUIRE_TESTDATA(file, "wycheproof", "ecdh_secp256r1_ecpoint_test.json");
  const wycheproof::suite suite = wycheproof::load(file);
  size_t secrets = 0;
  size_t count = suite.for_each([&](const test_group&, const test_case& t) {
    const std::vector<unsigned char>& point = t.public_point;
    // A private key may carry extra zero bytes in front. They are removed from this copy until it
    // fits 32 bytes; a longer number fails the assertion below.
    std::vector<unsigned char> priv = t.private_key;
    while (priv.size() > 32 && priv.front() == 0) priv.erase(priv.begin());
    ASSERT_LE(priv.size(), 32u) << t.describe();
    vorn::sha256 secret;
    // The key is right-aligned as a big-endian number: a 30-byte key fills bytes 2 to 31. The
    // bytes before it keep their default and have to be zero.
    std::memcpy(secret.data() + 32 - priv.size(), priv.data(), priv.size());

    // Stays empty when a step below throws, which is how a refusal is told from a computed secret.
    std::optional<vorn::sha512> shared;
    try {
      r1::public_key other;
      if (point.size() == 65) {
        other = r1::public_key(array_of<65>(point));
      } else if (point.size() == 33) {
        other = r1::public_key(array_of<33>(point));
      } else {
        // Thrown into the handler below, so a wrong length counts as a refusal just like a point
        // the decoder rejects.
        throw std::length_error("an encoded point has 33 or 65 bytes");
      }
      shared = r1::private_key::regenerate(secret).get_shared_secret(other);
    } catch (const std::exception&) {
    }
    // Results other than "invalid", "acceptable" among them, must yield a secret.
    if (t.result == "invalid") {
      EXPECT_FALSE(shared) << t.describe();
    } else {
      ASSERT_TRUE(shared) << t.describe();
      ++secrets;
      // get_shared_secret returns the SHA-512 of the raw shared value, so the vector's value is
      // hashed before the comparison.
      EXPECT_EQ(*shared,
                vorn::sha512::hash(reinterpret_cast<const char*>(t.shared.data()), t.shared.size()))
          << t.describe();
    }
  });
  EXPECT_EQ(count, suite.number_of_tests);
  std::cout << count << " ECDH vectors, " << secrets << " shared secrets\n";
}

}  // namespace
