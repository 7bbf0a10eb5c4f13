// Deterministic signing against the conformance vectors (tests/vectors/vorn/
// k1_signatures.json), which an implementation written from docs/formats.md alone checks
// independently: the RFC 6979 outputs, the signature of attempt 1 and the canonical one.
#include <secp256k1.h>
#include <secp256k1_legacy/secp256k1.hpp>

#include <conformance.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace k1test;
using vorn::testing::digest_field;
using vorn::testing::vectors_of_type;

// A view of the digest's own bytes, not a copy, so the pointer is good only while the digest
// lives.
const unsigned char* bytes(const vorn::sha256& d) {
  return reinterpret_cast<const unsigned char*>(d.data());
}

TEST(K1Rfc6979, LayerNonceOfAttemptKIsTheKthOutput) {
  VORN_REQUIRE_CONFORMANCE(file, "k1_signatures.json");
  const auto signing = vectors_of_type(file, "sign");
  // With no vectors the loop below would run zero times and the test would pass without checking a
  // thing.
  ASSERT_FALSE(signing.empty());
  for (const auto& v : signing) {
    const auto secret = digest_field<vorn::sha256>(v, "secret");
    const auto digest = digest_field<vorn::sha256>(v, "digest");
    const auto& nonces = v.at("nonces");
    for (unsigned attempt = 0; attempt < nonces.size(); ++attempt) {
      unsigned char nonce[32];
      // The digest comes before the secret; both are 32 bytes behind the same pointer type, so the
      // compiler cannot catch a swap. Attempt 0 asks for the first output, and each higher number
      // for the one after it, matching the index into nonces. A result of 1 means success.
      ASSERT_EQ(secp256k1_legacy::secp256k1_nonce_function_default(nonce, bytes(digest),
                                                                   bytes(secret), attempt, nullptr),
                1);
      EXPECT_EQ(hex(nonce, 32), nonces[attempt]) << v.at("id") << " attempt " << attempt;
    }
  }
}

// The layer's generator must also agree with the current library's, extra data included.
TEST(K1Rfc6979, LayerNoncesEqualTheCurrentLibrarysDefault) {
  VORN_REQUIRE_CONFORMANCE(file, "k1_signatures.json");
  unsigned char extra[32];
  // The bytes run 0, 7, 14 up to 217, all different, so data that is dropped, cut short or
  // reordered changes the nonce.
  for (int i = 0; i < 32; ++i) extra[i] = static_cast<unsigned char>(i * 7);
  for (const auto& v : vectors_of_type(file, "sign")) {
    const auto secret = digest_field<vorn::sha256>(v, "secret");
    const auto digest = digest_field<vorn::sha256>(v, "digest");
    // Each vector runs without extra data and with it. The casts give both entries one type, which
    // the braced list needs.
    for (const unsigned char* data :
         {static_cast<const unsigned char*>(nullptr), static_cast<const unsigned char*>(extra)}) {
      for (unsigned attempt = 0; attempt < 3; ++attempt) {
        unsigned char ours[32], theirs[32];
        ASSERT_EQ(secp256k1_legacy::secp256k1_nonce_function_rfc6979(ours, bytes(digest),
                                                                     bytes(secret), attempt, data),
                  1);
        // The leading :: picks the current library's function, whose arguments end in a different
        // order: algorithm tag, data, attempt. The tag is null because it would enter the nonce,
        // and the layer's call has no counterpart. The cast drops const only because the parameter
        // is a plain void pointer.
        ASSERT_EQ(::secp256k1_nonce_function_rfc6979(theirs, bytes(digest), bytes(secret), nullptr,
                                                     const_cast<unsigned char*>(data), attempt),
                  1);
        EXPECT_EQ(hex(ours, 32), hex(theirs, 32)) << v.at("id") << " attempt " << attempt;
      }
    }
  }
}

TEST(K1Rfc6979, SignaturesAreTheConformanceVectors) {
  VORN_REQUIRE_CONFORMANCE(file, "k1_signatures.json");
  unsigned most_attempts = 0;
  for (const auto& v : vectors_of_type(file, "sign")) {
    const auto key = vorn::ecc::private_key::regenerate(digest_field<vorn::sha256>(v, "secret"));
    const auto digest = digest_field<vorn::sha256>(v, "digest");
    EXPECT_EQ(hex(key.get_public_key().serialize()), v.at("public")) << v.at("id");
    // Without the canonical demand the signature from the first nonce is returned; with it,
    // signing goes on to later nonces until the rule is met. Both are compared because they are
    // the same whenever the first one is already canonical.
    EXPECT_EQ(hex(key.sign_compact(digest, false)), v.at("first_signature")) << v.at("id");
    EXPECT_EQ(hex(key.sign_compact(digest, true)), v.at("signature")) << v.at("id");
    // Keeps the highest attempt over all vectors for the check after the loop.
    most_attempts = std::max(most_attempts, v.at("attempt").get<unsigned>());
  }
  // The set must keep signatures that needed canonical retries, several of them.
  EXPECT_GE(most_attempts, 3u);
}

TEST(K1Rfc6979, RecoveryIsTheConformanceVectors) {
  VORN_REQUIRE_CONFORMANCE(file, "k1_signatures.json");
  for (const auto& v : vectors_of_type(file, "recover")) {
    const std::vector<unsigned char> sig = unhex(v.at("signature"));
    vorn::ecc::compact_signature c;
    // The length comes from the vector, which must hold the 65 bytes of a compact signature: the
    // header, then r and s.
    std::copy(sig.begin(), sig.end(), c.begin());
    const auto digest = digest_field<vorn::sha256>(v, "digest");
    // Each vector carries its own flag, since one signature can be valid without the canonical
    // rule and refused with it.
    const bool check = v.at("check_canonical");
    if (v.at("valid")) {
      EXPECT_EQ(hex(vorn::ecc::public_key(c, digest, check).serialize()), v.at("public"))
          << v.at("id");
    } else {
      // The exception type is left open because refusals differ: a bad header and a failed
      // recovery do not throw the same one.
      EXPECT_ANY_THROW((void)vorn::ecc::public_key(c, digest, check)) << v.at("id");
    }
  }
}

}  // namespace
