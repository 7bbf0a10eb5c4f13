// The public P-256 ECDSA and ECDH vectors through the key classes.
#include "r1_test.hpp"

#include <optional>
#include <set>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "testdata.hpp"

namespace {

using namespace r1_test;
using boost::property_tree::ptree;

/// Numbers are read as text: the tree's own number conversion trips -Wmaybe-uninitialized.
size_t number(const ptree& t, const std::string& path) { return std::stoul(t.get<std::string>(path)); }

ptree read_vectors(const std::filesystem::path& file) {
  ptree tree;
  boost::property_tree::read_json(file.string(), tree);
  return tree;
}

/// Calls `f(group, test)` for every test of every group.
template <typename F>
size_t for_each_test(const ptree& tree, F f) {
  size_t count = 0;
  for (const auto& [_, g] : tree.get_child("testGroups")) {
    for (const auto& [__, t] : g.get_child("tests")) {
      f(g, t);
      ++count;
    }
  }
  return count;
}

vorn::sha256 message_digest(const ptree& test) {
  std::vector<unsigned char> msg = unhex(test.get<std::string>("msg"));
  return vorn::sha256::hash(reinterpret_cast<const char*>(msg.data()), static_cast<uint32_t>(msg.size()));
}

r1::public_key group_key(const ptree& g) {
  return r1::public_key(to_array<65>(unhex(g.get<std::string>("publicKey.uncompressed"))));
}

TEST(R1Wycheproof, DerSignaturesThroughVerify) {
  VORN_REQUIRE_TESTDATA(dir, "wycheproof");
  ptree tree = read_vectors(dir / "ecdsa_secp256r1_sha256_test.json");
  size_t accepted = 0;
  size_t count = for_each_test(tree, [&](const ptree& g, const ptree& t) {
    std::vector<unsigned char> der = unhex(t.get<std::string>("sig"));
    const std::string result = t.get<std::string>("result");
    ASSERT_NE(result, "acceptable") << "no such vectors were expected";
    bool verified = false;
    if (der.size() <= sizeof(r1::der_signature)) {
      r1::public_key key = group_key(g);
      verified = key.verify(message_digest(t), to_array<72>(der));
    }
    accepted += verified;
    EXPECT_EQ(verified, result == "valid") << "tcId " << number(t, "tcId") << ": " << t.get<std::string>("comment");
  });
  EXPECT_EQ(count, number(tree, "numberOfTests"));
  EXPECT_GT(accepted, 0u);
}

TEST(R1Wycheproof, P1363SignaturesThroughRecovery) {
  VORN_REQUIRE_TESTDATA(dir, "wycheproof");
  ptree tree = read_vectors(dir / "ecdsa_secp256r1_sha256_p1363_test.json");
  // Recovery does not range-check r: these invalid vectors carry another encoding of a valid
  // signature that it accepts.
  const std::set<size_t> other_encodings_of_valid = {};
  const bn half = half_order();
  size_t run = 0;
  size_t count = for_each_test(tree, [&](const ptree& g, const ptree& t) {
    const size_t id = number(t, "tcId");
    std::vector<unsigned char> sig = unhex(t.get<std::string>("sig"));
    const std::string result = t.get<std::string>("result");
    ASSERT_NE(result, "acceptable") << "no such vectors were expected";
    if (sig.size() != 64) {
      EXPECT_EQ(result, "invalid") << "tcId " << id << ": a compact signature holds 64 bytes of r and s";
      return;
    }
    if (BN_cmp(from_bytes(sig.data() + 32, 32), half) > 0) return;
    ++run;
    const r1::public_key_data expected = group_key(g).serialize();
    const vorn::sha256 digest = message_digest(t);
    bool recovered = false;
    for (int recid = 0; recid < 4; ++recid) {
      r1::compact_signature c;
      c[0] = static_cast<unsigned char>(31 + recid);
      std::memcpy(&c[1], sig.data(), 64);
      try {
        recovered |= r1::public_key(c, digest, true).serialize() == expected;
      } catch (const vorn::exception&) {
      }
    }
    bool should = result == "valid" || other_encodings_of_valid.count(id);
    EXPECT_EQ(recovered, should) << "tcId " << id << ": " << t.get<std::string>("comment");
  });
  EXPECT_EQ(count, number(tree, "numberOfTests"));
  EXPECT_GT(run, 0u);
}

TEST(R1Wycheproof, EcdhThroughTheDecodersAndSharedSecret) {
  VORN_REQUIRE_TESTDATA(dir, "wycheproof");
  ptree tree = read_vectors(dir / "ecdh_secp256r1_ecpoint_test.json");
  size_t count = for_each_test(tree, [&](const ptree&, const ptree& t) {
    const size_t id = number(t, "tcId");
    const std::string result = t.get<std::string>("result");
    std::vector<unsigned char> point = unhex(t.get<std::string>("public"));
    std::vector<unsigned char> priv = unhex(t.get<std::string>("private"));
    while (priv.size() > 32 && priv.front() == 0) priv.erase(priv.begin());
    ASSERT_LE(priv.size(), 32u) << "tcId " << id;
    vorn::sha256 secret;
    std::memcpy(secret.data() + 32 - priv.size(), priv.data(), priv.size());

    std::optional<vorn::sha512> shared;
    try {
      r1::public_key other;
      if (point.size() == 65) {
        other = r1::public_key(to_array<65>(point));
      } else if (point.size() == 33) {
        other = r1::public_key(to_array<33>(point));
      } else {
        throw std::length_error("an encoded point has 33 or 65 bytes");
      }
      shared = r1::private_key::regenerate(secret).get_shared_secret(other);
    } catch (const std::exception&) {
    }
    const std::string what = "tcId " + std::to_string(id) + ": " + t.get<std::string>("comment");
    if (result == "invalid") {
      EXPECT_FALSE(shared) << what;
    } else {
      ASSERT_TRUE(shared) << what;
      std::vector<unsigned char> x = unhex(t.get<std::string>("shared"));
      EXPECT_EQ(*shared, vorn::sha512::hash(reinterpret_cast<const char*>(x.data()), x.size())) << what;
    }
  });
  EXPECT_EQ(count, number(tree, "numberOfTests"));
}

}  // namespace
