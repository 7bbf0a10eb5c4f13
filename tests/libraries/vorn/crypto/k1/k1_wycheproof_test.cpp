// The public Wycheproof secp256k1 vectors: P1363 signatures through recovery, and ECDH
// through the shared secret.
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <iostream>
#include <optional>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <testdata.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using boost::property_tree::ptree;
using vorn::ecc::compact_signature;
using vorn::ecc::private_key;
using vorn::ecc::public_key;

ptree load(const std::filesystem::path& file) {
  ptree tree;
  std::istringstream in(vorn::testing::read_file(file));
  boost::property_tree::read_json(in, tree);
  return tree;
}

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
  VORN_REQUIRE_TESTDATA(dir, "wycheproof");
  const ptree tree = load(dir / "ecdsa_secp256k1_sha256_p1363_test.json");
  int valid = 0, invalid = 0;
  for (const auto& [_, group] : tree.get_child("testGroups")) {
    const auto point = bytes_of<char, 65>(group.get<std::string>("publicKey.uncompressed"));
    const public_key expected(point);
    for (const auto& [__, t] : group.get_child("tests")) {
      const std::string result = t.get<std::string>("result");
      const auto msg = unhex(t.get<std::string>("msg"));
      const auto digest = vorn::sha256::hash(reinterpret_cast<const char*>(msg.data()),
                                             static_cast<uint32_t>(msg.size()));
      const auto sig = unhex(t.get<std::string>("sig"));
      // A signature of another size cannot be held in the compact form: refused.
      const bool recovered = sig.size() == 64 && recovers(sig, digest, expected);
      if (result == "valid") {
        ++valid;
        EXPECT_TRUE(recovered) << "tcId " << t.get<std::string>("tcId");
      } else if (result == "invalid") {
        ++invalid;
        EXPECT_FALSE(recovered) << "tcId " << t.get<std::string>("tcId") << " "
                                << t.get<std::string>("comment");
      }
    }
  }
  EXPECT_EQ(valid + invalid, std::stoi(tree.get<std::string>("numberOfTests")));
  EXPECT_GT(valid, 0);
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
  VORN_REQUIRE_TESTDATA(dir, "wycheproof");
  const ptree tree = load(dir / "ecdh_secp256k1_test.json");
  int run = 0, secrets = 0, refused = 0, encoding_only = 0;
  for (const auto& [_, group] : tree.get_child("testGroups")) {
    for (const auto& [__, t] : group.get_child("tests")) {
      const auto point = plain_point(unhex(t.get<std::string>("public")));
      if (point.empty()) continue;
      ++run;
      const std::string result = t.get<std::string>("result");
      const std::string id = t.get<std::string>("tcId");

      auto priv = unhex(t.get<std::string>("private"));
      while (priv.size() > 32 && priv.front() == 0) priv.erase(priv.begin());
      ASSERT_LE(priv.size(), 32u) << "tcId " << id;
      vorn::sha256 secret;
      std::memcpy(secret.data() + 32 - priv.size(), priv.data(), priv.size());

      const auto shared = unhex(t.get<std::string>("shared"));
      std::optional<vorn::sha512> got;
      try {
        // The 65-byte form is checked, and refused, as it is compressed.
        const public_key other = point.size() == 33
                                     ? public_key(bytes_of<char, 33>(hex(point)))
                                     : public_key(bytes_of<char, 65>(hex(point)));
        got = private_key::regenerate(secret).get_shared_secret(other);
      } catch (const vorn::exception&) {
      }
      if (!on_secp256k1(point)) {
        // Some "acceptable" vectors damage the point itself, which must be refused too.
        ++refused;
        EXPECT_FALSE(got) << "tcId " << id << ": a secret from a point off the curve";
      } else if (result != "invalid") {
        ASSERT_TRUE(got) << "tcId " << id;
        ++secrets;
        EXPECT_EQ(*got, vorn::sha512::hash(reinterpret_cast<const char*>(shared.data()), 32))
            << "tcId " << id;
      } else {
        // The fault lies in the encoding around a sound point, which this API never sees.
        ++encoding_only;
      }
    }
  }
  std::cout << run << " ECDH vectors with a plain point: " << secrets << " secrets, "
            << refused << " invalid points refused, " << encoding_only
            << " invalid only in their encoding\n";
  EXPECT_GT(secrets, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
