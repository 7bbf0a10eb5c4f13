// A SHA-256 digest that OpenSSL fails to finish fails the range-proof call that needed it: the
// linker sends the layer's calls of SHA256_Final here (--wrap), so that any one of them can
// fail on request. The count of those calls is the work of a proof: each ring step is one
// digest, so a step too many or too few shows here, whatever the proof's bytes.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <secp256k1_legacy/commitment.hpp>

namespace {
long calls = 0;
long fail_at = -1;  // the number of the call that fails; -1 for none
}  // namespace

extern "C" int __real_SHA256_Final(unsigned char* md, SHA256_CTX* ctx);
extern "C" int __wrap_SHA256_Final(unsigned char* md, SHA256_CTX* ctx) {
  if (calls++ == fail_at) return 0;
  return __real_SHA256_Final(md, ctx);
}

namespace {

using namespace secp256k1_legacy;
using bytes = std::vector<unsigned char>;

TEST(RangeProofHash, AFailedDigestFailsSigningVerifyingAndRewinding) {
  secp256k1_context_t* ctx =
      secp256k1_context_create(context_flag_commit | context_flag_rangeproof);
  ASSERT_NE(ctx, nullptr);
  const unsigned char blind[32] = {0x21, 0x43}, nonce[32] = {0x65};
  const uint64_t value = 12345;
  bytes c(33), proof(rangeproof_max_size);
  ASSERT_TRUE(secp256k1_pedersen_commit(ctx, c.data(), blind, value));
  auto sign = [&] {
    int len = rangeproof_max_size;
    const int ok =
        secp256k1_rangeproof_sign(ctx, proof.data(), &len, 0, c.data(), blind, nonce, 0, 16, value);
    return ok ? len : 0;
  };
  auto verify = [&](int len) {
    uint64_t lo = 0, hi = 0;
    return secp256k1_rangeproof_verify(ctx, &lo, &hi, c.data(), proof.data(), len);
  };
  auto rewind = [&](int len) {
    unsigned char blind_out[32];
    uint64_t value_out = 0, lo = 0, hi = 0;
    int mlen = 0;
    return secp256k1_rangeproof_rewind(ctx, blind_out, &value_out, nullptr, &mlen, nonce, &lo, &hi,
                                       c.data(), proof.data(), len);
  };

  // The digests each call finishes when nothing fails. A 16-bit proof has 8 rings of 4
  // members. Verifying hashes the statement, starts each ring, steps to each of its other 3
  // members and closes: 1 + 8 + 24 + 1. Signing hashes the statement, gives every ring the same
  // 3 steps before the closing hash and 3 after it, starts each ring again and closes:
  // 1 + 24 + 1 + 8 + 24; and it draws from its generator, two digests each MAC: the key, 7
  // digit blinds, 8 ring nonces and 32 member values. Rewinding verifies, then draws the 32
  // member values, the 8 nonces and the 7 blinds again.
  constexpr long verify_digests = 1 + 8 + 24 + 1;
  constexpr long generator_digests = 2 * (1 + 7 + 8 + 32);
  calls = 0;
  const int len = sign();
  ASSERT_GT(len, 0);
  const long sign_calls = calls;
  EXPECT_EQ(sign_calls, 1 + 24 + 1 + 8 + 24 + generator_digests);
  calls = 0;
  ASSERT_TRUE(verify(len));
  const long verify_calls = calls;
  EXPECT_EQ(verify_calls, verify_digests);
  calls = 0;
  ASSERT_TRUE(rewind(len));
  EXPECT_EQ(calls, verify_digests + generator_digests);
  const bytes good(proof.begin(), proof.begin() + len);

  for (long k : {0L, 1L, sign_calls / 2, sign_calls - 1}) {
    SCOPED_TRACE("signing, digest " + std::to_string(k) + " of " + std::to_string(sign_calls));
    calls = 0, fail_at = k;
    EXPECT_EQ(sign(), 0);
    fail_at = -1;
  }
  for (long k : {0L, verify_calls / 2, verify_calls - 1}) {
    SCOPED_TRACE("verifying, digest " + std::to_string(k) + " of " + std::to_string(verify_calls));
    std::copy(good.begin(), good.end(), proof.begin());
    calls = 0, fail_at = k;
    EXPECT_EQ(verify(len), 0);
    calls = 0, fail_at = k;
    EXPECT_EQ(rewind(len), 0);
    fail_at = -1;
  }
  std::copy(good.begin(), good.end(), proof.begin());
  EXPECT_TRUE(verify(len));  // nothing was kept from the failures
  EXPECT_TRUE(rewind(len));
  secp256k1_context_destroy(ctx);
}

}  // namespace
