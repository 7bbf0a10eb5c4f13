// The public Wycheproof secp256k1 vectors: P1363 signatures through recovery, and ECDH
// through the shared secret.
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>

#include <arrays.hpp>
#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>
#include <wycheproof.hpp>

namespace {

using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;
namespace wycheproof = vorn::testing::wycheproof;
using vorn::testing::array_of;

/// Whether some recovery id recovers `expected` from r || s and the digest.
bool recovers(const std::vector<unsigned char>& rs, const vorn::sha256& digest,
              const public_key& expected) {
  compact_signature c;
  std::memcpy(c.begin() + 1, rs.data(), 64);
  for (int recid = 0; recid < 4; ++recid) {
    c[0] = static_cast<unsigned char>(27 + recid);
    try {
      if (public_key(c, digest, false) == expected) return true;
    } catch (const vorn::assert_exception&) {
    }
  }
  return false;
}

TEST(K1Wycheproof, P1363SignaturesRecoverTheSignerExactlyWhenValid) {
  VORN_REQUIRE_TESTDATA(file, "wycheproof", "ecdsa_secp256k1_sha256_p1363_test.json");
  const wycheproof::suite suite = wycheproof::load(file);
  int valid = 0, invalid = 0;
  const size_t count =
      suite.for_each([&](const wycheproof::test_group& g, const wycheproof::test_case& t) {
        const public_key expected(array_of<65>(g.public_key));
        const auto digest = vorn::sha256::hash(reinterpret_cast<const char*>(t.msg.data()),
                                               static_cast<uint32_t>(t.msg.size()));
        // A signature of another size cannot be held in the compact form: refused.
        const bool recovered = t.sig.size() == 64 && recovers(t.sig, digest, expected);
        if (t.result == "valid") {
          ++valid;
          EXPECT_TRUE(recovered) << t.describe();
        } else if (t.result == "invalid") {
          ++invalid;
          EXPECT_FALSE(recovered) << t.describe();
        }
      });
  EXPECT_EQ(count, suite.number_of_tests);
  EXPECT_EQ(static_cast<size_t>(valid + invalid), suite.number_of_tests);
  EXPECT_GT(valid, 0);
  std::cout << valid << " valid signatures recovered, " << invalid << " invalid refused\n";
}

/// The point at the end of a DER public key when it is a plain 33- or 65-byte point in
/// the BIT STRING that closes the encoding; empty otherwise.
std::vector<unsigned char> plain_point(const std::vector<unsigned char>& der) {
  for (size_t len : {65u, 33u}) {
    if (der.size() < len + 3) continue;
    const size_t at = der.size() - len;
    const unsigned char tag = der[at];
    if (der[at - 3] == 0x03 && der[at - 2] == len + 1 && der[at - 1] == 0 &&
        (len == 65 ? tag == 4 : (tag == 2 || tag == 3)))
      return std::vector<unsigned char>(der.begin() + at, der.end());
  }
  return {};
}

bool on_secp256k1(const std::vector<unsigned char>& point) {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_secp256k1);
  EC_POINT* p = EC_POINT_new(group);
  const bool ok = EC_POINT_oct2point(group, p, point.data(), point.size(), nullptr) == 1;
  EC_POINT_free(p);
  EC_GROUP_free(group);
  return ok;
}

TEST(K1Wycheproof, EcdhGivesTheHashedSharedXOrRefusesThePoint) {
  VORN_REQUIRE_TESTDATA(file, "wycheproof", "ecdh_secp256k1_test.json");
  const wycheproof::suite suite = wycheproof::load(file);
  int run = 0, secrets = 0, refused = 0, encoding_only = 0;
  const size_t count =
      suite.for_each([&](const wycheproof::test_group&, const wycheproof::test_case& t) {
        const auto point = plain_point(t.public_point);
        if (point.empty()) return;
        ++run;
        const std::string id = t.describe();

        auto priv = t.private_key;
        while (priv.size() > 32 && priv.front() == 0) priv.erase(priv.begin());
        ASSERT_LE(priv.size(), 32u) << id;
        vorn::sha256 secret;
        std::memcpy(secret.data() + 32 - priv.size(), priv.data(), priv.size());

        std::optional<vorn::sha512> got;
        try {
          // The 65-byte form is checked, and refused, as it is compressed.
          const public_key other = point.size() == 33 ? public_key(array_of<33>(point))
                                                      : public_key(array_of<65>(point));
          got = private_key::regenerate(secret).get_shared_secret(other);
        } catch (const vorn::exception&) {
        }
        if (!on_secp256k1(point)) {
          // Some "acceptable" vectors damage the point itself, which must be refused too.
          ++refused;
          EXPECT_FALSE(got) << id << ": a secret from a point off the curve";
        } else if (t.result != "invalid") {
          ASSERT_TRUE(got) << id;
          ++secrets;
          EXPECT_EQ(*got, vorn::sha512::hash(reinterpret_cast<const char*>(t.shared.data()), 32))
              << id;
        } else {
          // The fault lies in the encoding around a sound point, which this API never sees.
          ++encoding_only;
        }
      });
  EXPECT_EQ(count, suite.number_of_tests);
  std::cout << run << " ECDH vectors with a plain point: " << secrets << " secrets, " << refused
            << " invalid points refused, " << encoding_only << " invalid only in their encoding\n";
  EXPECT_GT(secrets, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
