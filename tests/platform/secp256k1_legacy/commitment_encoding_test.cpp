// A commitment is read only as 0x08 or 0x09 followed by X: a reader that took any other first
// byte would give every commitment a second encoding.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <secp256k1_legacy/commitment.hpp>

namespace {

using namespace secp256k1_legacy;
using bytes = std::vector<unsigned char>;

TEST(CommitmentEncoding, OnlyThePrefixes08And09AreRead) {
  secp256k1_context_t* ctx =
      secp256k1_context_create(context_flag_commit | context_flag_rangeproof);
  ASSERT_NE(ctx, nullptr);
  const unsigned char nonce[32] = {0x5C};
  // One commitment with an even Y and one with an odd Y, each with a proof.
  bool seen[2] = {false, false};
  for (unsigned char fill = 1; !(seen[0] && seen[1]); ++fill) {
    unsigned char blind[32] = {0x11, fill};
    bytes c(33);
    ASSERT_TRUE(secp256k1_pedersen_commit(ctx, c.data(), blind, 7));
    const int odd = c[0] & 1;
    if (seen[odd]) continue;
    seen[odd] = true;
    bytes proof(rangeproof_max_size);
    int len = rangeproof_max_size;
    ASSERT_TRUE(
        secp256k1_rangeproof_sign(ctx, proof.data(), &len, 0, c.data(), blind, nonce, 0, 4, 7));
    proof.resize(len);
    for (int first = 0; first < 256; ++first) {
      SCOPED_TRACE("first byte " + std::to_string(first) + ", Y " + (odd ? "odd" : "even"));
      bytes other = c;
      other[0] = static_cast<unsigned char>(first);
      const unsigned char* one[] = {other.data()};
      // Any commitment balances against itself, once it is read at all.
      EXPECT_EQ(secp256k1_pedersen_verify_tally(ctx, one, 1, one, 1, 0) == 1,
                first == 0x08 || first == 0x09);
      uint64_t lo = 0, hi = 0;
      EXPECT_EQ(secp256k1_rangeproof_verify(ctx, &lo, &hi, other.data(), proof.data(), len) == 1,
                first == c[0]);
    }
  }
  secp256k1_context_destroy(ctx);
}

}  // namespace
