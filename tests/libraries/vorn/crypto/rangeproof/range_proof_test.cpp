// The vorn::ecc calls: what they hand back and how their failures read.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorn/crypto/range_proof.hpp>
#include <vorn/exception.hpp>

#include <failure.hpp>

namespace {

using namespace vorn::ecc;
using vorn::testing::expect_assert;

// The same byte throughout gives a repeatable factor. The fills used in these tests, 0x11 to 0x66,
// keep it nonzero and below the secp256k1 group order.
blind_factor_type factor(unsigned char fill) {
  blind_factor_type f;
  std::memset(f.data(), fill, f.data_size());
  return f;
}

TEST(RangeProof, CommitmentsAreDeterministicAndBalance) {
  blind_factor_type b1 = factor(0x11), b2 = factor(0x22);
  EXPECT_EQ(blind(b1, 10), blind(b1, 10));
  EXPECT_NE(blind(b1, 10), blind(b1, 11));
  // The second argument says how many leading factors are added; those after them would be
  // subtracted. A single added factor comes back unchanged.
  EXPECT_EQ(blind_sum({b1}, 1), b1);

  // The commitments balance only if values and factors both do: 3 + 4 = 7, and b12 is the sum of
  // b1 and b2. The three refusals below each change one value and keep the factors.
  blind_factor_type b12 = blind_sum({b1, b2}, 2);
  EXPECT_TRUE(verify_sum({blind(b1, 3), blind(b2, 4)}, {blind(b12, 7)}, 0));
  EXPECT_FALSE(verify_sum({blind(b1, 2), blind(b2, 4)}, {blind(b12, 7)}, 0));
  EXPECT_FALSE(verify_sum({blind(b1, 3), blind(b2, 5)}, {blind(b12, 7)}, 0));
  EXPECT_FALSE(verify_sum({blind(b1, 3), blind(b2, 4)}, {blind(b12, 8)}, 0));
  // The last argument is an excess that counts on the side of the second list: 3 + 4 = 8 - 1.
  EXPECT_TRUE(verify_sum({blind(b1, 3), blind(b2, 4)}, {blind(b12, 8)}, -1));

  // The expected text is the asserted call as spelled in the implementation, argument names and
  // spacing included, so renaming a variable there changes the message checked here.
  expect_assert([] { (void)blind(blind_factor_type(), 0); },
                "secp256k1_pedersen_commit( detail::_get_context(), (unsigned char*)&result, "
                "(unsigned char*)&blind, value ): ",
                "blind");
  // Asking for two added factors when one is given has to be refused.
  expect_assert([&] { (void)blind_sum({b1}, 2); },
                "secp256k1_pedersen_blind_sum( detail::_get_context(), (unsigned char*)&result, "
                "blinds.data(), blinds_in.size(), non_neg ): ",
                "blind_sum");
}

TEST(RangeProof, SignVerifyRewindAndInfo) {
  blind_factor_type b = factor(0x33), nonce = factor(0x44);
  commitment_type c = blind(b, 1234);
  // The proof covers 1234 - 1000 = 234 as a 32-bit number above the public minimum of 1000.
  std::vector<char> proof = range_proof_sign(1000, c, b, nonce, 0, 32, 1234);
  EXPECT_LE(proof.size(), 5134u);

  uint64_t lo = 0, hi = 0;
  ASSERT_TRUE(verify_range(lo, hi, c, proof));
  EXPECT_EQ(lo, 1000u);
  // The upper bound is the minimum plus the largest 32-bit number, 1000 + 4294967295 = 4294968295.
  // It tells nothing of the actual 1234.
  EXPECT_EQ(hi, uint64_t{1000} + 0xFFFFFFFFu);
  // The proof is bound to its commitment: one for 1235 under the same factor does not verify.
  EXPECT_FALSE(verify_range(lo, hi, blind(b, 1235), proof));

  range_proof_summary info = range_get_info(proof);
  EXPECT_EQ(info.exp, 0);
  EXPECT_EQ(info.mantissa, 32);
  EXPECT_EQ(info.min_value, 1000u);
  // hi also went through the refused call above, so this relies on that call leaving the same
  // bound in it.
  EXPECT_EQ(info.max_value, hi);

  blind_factor_type b_out;
  uint64_t v_out = 0;
  // Filled beforehand to show that rewinding overwrites the string. No message was put in the
  // proof, so it must come back empty.
  std::string message = "stale";
  // Whoever knows the nonce used for signing gets the blinding factor and the value back from the
  // proof.
  EXPECT_TRUE(verify_range_proof_rewind(b_out, v_out, message, nonce, lo, hi, c, proof));
  EXPECT_EQ(b_out, b);
  EXPECT_EQ(v_out, 1234u);
  EXPECT_EQ(message, "");

  // A different nonce makes the rewind throw; it does not return false.
  expect_assert(
      [&] {
        (void)verify_range_proof_rewind(b_out, v_out, message, factor(0x45), lo, hi, c, proof);
      },
      "secp256k1_rangeproof_rewind( detail::_get_context(), (unsigned char*)&blind_out, "
      "&value_out, "
      "(unsigned char*)msg, &mlen, (const unsigned char*)&nonce, &min_val, &max_val, "
      "(const unsigned char*)&commit, (const unsigned char*)proof.data(), proof.size() ): ",
      "verify_range_proof_rewind");
  expect_assert([] { (void)range_get_info({}); },
                "secp256k1_rangeproof_info( detail::_get_context(), (int*)&result.exp, "
                "(int*)&result.mantissa, "
                "(uint64_t*)&result.min_value, (uint64_t*)&result.max_value, (const unsigned "
                "char*)proof.data(), "
                "(int)proof.size() ): ",
                "range_get_info");
  // The minimum of 1235 lies above the actual value of 1234, so there is no proof to make.
  expect_assert([&] { (void)range_proof_sign(1235, c, b, nonce, 0, 0, 1234); },
                "secp256k1_rangeproof_sign( detail::_get_context(), (unsigned char*)proof.data(), "
                "&proof_len, "
                "min_value, (const unsigned char*)&commit, (const unsigned char*)&commit_blind, "
                "(const unsigned char*)&nonce, base10_exp, min_bits, actual_value ): ",
                "range_proof_sign");
}

// The widest range with the largest value takes up all 5134 bytes, the bound the previous test
// sets, so a smaller buffer would fail here.
TEST(RangeProof, SixtyFourBitProofFitsItsBuffer) {
  blind_factor_type b = factor(0x55);
  commitment_type c = blind(b, ~uint64_t{0});
  std::vector<char> proof = range_proof_sign(0, c, b, factor(0x66), 0, 64, ~uint64_t{0});
  EXPECT_EQ(proof.size(), 5134u);
  uint64_t lo, hi;
  EXPECT_TRUE(verify_range(lo, hi, c, proof));
  EXPECT_EQ(hi, ~uint64_t{0});
}

}  // namespace
