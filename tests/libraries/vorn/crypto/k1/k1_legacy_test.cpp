// The older-API layer: byte forms and lengths, zero results for bad arguments, and how
// signing consults its nonce function.
#include <vector>

#include <secp256k1_legacy/secp256k1.hpp>

#include "k1_test_util.hpp"

namespace {

using namespace secp256k1_legacy;
using k1test::hex;
using k1test::unhex;

// Ties the library context to a test's scope, so it is destroyed even when an ASSERT returns
// early. Keep one holder per context, as each destructor destroys the ctx it holds.
struct context {
  secp256k1_context_t* ctx = secp256k1_context_create(context_flag_sign | context_flag_verify);
  ~context() { secp256k1_context_destroy(ctx); }
};

// The secret is 3, so the public key is 3G and the tweaks below have results that are easy to
// name: 3 * 2 and 3 + 3 both give 6G.
const std::vector<unsigned char> seckey =
    unhex("0000000000000000000000000000000000000000000000000000000000000003");
const std::vector<unsigned char> msg(32, 0x42);

TEST(K1LegacyLayer, KeysComeInBothFormsAndKeepTheirFormThroughTweaks) {
  context c;
  unsigned char pub33[33], pub65[65];
  // Creation only writes the length, so both start at 0. Decompression reads it as well, which is
  // why len below starts at 33.
  int len33 = 0, len65 = 0;
  ASSERT_EQ(secp256k1_ec_pubkey_create(c.ctx, pub33, &len33, seckey.data(), 1), 1);
  ASSERT_EQ(secp256k1_ec_pubkey_create(c.ctx, pub65, &len65, seckey.data(), 0), 1);
  EXPECT_EQ(len33, 33);
  EXPECT_EQ(len65, 65);
  EXPECT_EQ(pub65[0], 4);

  // Decompression works in place: the 33 bytes go in at the front, and the buffer must have room
  // for the 65 that replace them.
  unsigned char buf[65] = {};
  std::memcpy(buf, pub33, 33);
  int len = 33;
  ASSERT_EQ(secp256k1_ec_pubkey_decompress(c.ctx, buf, &len), 1);
  EXPECT_EQ(len, 65);
  EXPECT_EQ(hex(buf, 65), hex(pub65, 65));

  // Scalars are 32 bytes, big-endian: 31 zeros followed by a 2 make the number two.
  const std::vector<unsigned char> two(31, 0);
  std::vector<unsigned char> t = two;
  t.push_back(2);
  unsigned char mul33[33], mul65[65];
  std::memcpy(mul33, pub33, 33);
  std::memcpy(mul65, pub65, 65);
  ASSERT_EQ(secp256k1_ec_pubkey_tweak_mul(c.ctx, mul33, 33, t.data()), 1);
  // The length passed in tells which form the key has, and the result is written back in that form
  // over the input.
  ASSERT_EQ(secp256k1_ec_pubkey_tweak_mul(c.ctx, mul65, 65, t.data()), 1);
  unsigned char six[33];
  int six_len = 0;
  auto six_secret = unhex("0000000000000000000000000000000000000000000000000000000000000006");
  ASSERT_EQ(secp256k1_ec_pubkey_create(c.ctx, six, &six_len, six_secret.data(), 1), 1);
  EXPECT_EQ(hex(mul33, 33), hex(six, 33));
  EXPECT_EQ(mul65[0], 4);
  // six is compressed and carries no Y, so only the X coordinates can be compared; they start at
  // byte 1 in both forms.
  EXPECT_EQ(hex(mul65 + 1, 32), hex(six + 1, 32));

  // Adding a point to itself is the special case of curve addition, where the general formula
  // would divide by zero and doubling has to take over.
  ASSERT_EQ(secp256k1_ec_pubkey_tweak_add(c.ctx, pub65, 65, seckey.data()), 1);  // 3G + 3G
  EXPECT_EQ(pub65[0], 4);
  EXPECT_EQ(hex(pub65 + 1, 32), hex(six + 1, 32));
}

TEST(K1LegacyLayer, BadArgumentsGiveZeroInsteadOfAborting) {
  context c;
  unsigned char pub[65] = {};
  unsigned char sig[64] = {};
  int len = 33, recid = 0;
  // This good call is the control for the three after it, which each spoil one argument. It also
  // leaves a real key in pub for the length checks further down.
  EXPECT_EQ(secp256k1_ec_pubkey_create(c.ctx, pub, &len, seckey.data(), 1), 1);
  EXPECT_EQ(secp256k1_ec_pubkey_create(nullptr, pub, &len, seckey.data(), 1), 0);
  EXPECT_EQ(secp256k1_ec_pubkey_create(c.ctx, nullptr, &len, seckey.data(), 1), 0);
  EXPECT_EQ(secp256k1_ec_pubkey_create(c.ctx, pub, &len, nullptr, 1), 0);
  // Only the missing recid differs from the next call, which succeeds; the null nonce function and
  // null data are accepted in both.
  EXPECT_EQ(secp256k1_ecdsa_sign_compact(c.ctx, msg.data(), sig, seckey.data(), nullptr, nullptr,
                                         nullptr),
            0);
  ASSERT_EQ(
      secp256k1_ecdsa_sign_compact(c.ctx, msg.data(), sig, seckey.data(), nullptr, nullptr, &recid),
      1);
  // A recovery id has two bits, so -1 and 4 are the nearest values outside 0 to 3.
  for (int bad_recid : {-1, 4}) {
    int out_len = 0;
    EXPECT_EQ(secp256k1_ecdsa_recover_compact(c.ctx, msg.data(), sig, pub, &out_len, 1, bad_recid),
              0);
  }
  // These lengths are zero and the neighbours of the two valid ones, 33 and 65.
  for (int bad_len : {0, 32, 34, 64, 66}) {
    // Decompression takes the length by pointer and may change it, so it gets a copy of its own.
    int l = bad_len;
    EXPECT_EQ(secp256k1_ec_pubkey_tweak_add(c.ctx, pub, bad_len, seckey.data()), 0);
    EXPECT_EQ(secp256k1_ec_pubkey_tweak_mul(c.ctx, pub, bad_len, seckey.data()), 0);
    EXPECT_EQ(secp256k1_ec_pubkey_decompress(c.ctx, pub, &l), 0);
  }
  EXPECT_EQ(secp256k1_ec_pubkey_tweak_add(c.ctx, nullptr, 33, seckey.data()), 0);
  EXPECT_EQ(secp256k1_ec_pubkey_decompress(c.ctx, pub, nullptr), 0);
  const std::vector<unsigned char> zero(32, 0);
  // Zero times any point is the point at infinity, which has no encoding as a key.
  EXPECT_EQ(secp256k1_ec_pubkey_tweak_mul(c.ctx, pub, 33, zero.data()), 0);
}

// The nonce function is passed as a plain function pointer and can capture nothing, so its record
// is kept here. Clear it before each use.
std::vector<unsigned int> seen_attempts;

// Hands out a zero nonce (unusable) on the first attempt, then a fixed valid one.
int recording_nonce(unsigned char* nonce32, const unsigned char*, const unsigned char*,
                    unsigned int attempt, const void* data) {
  // Recorded before the refusal below, so a refused attempt is counted too.
  seen_attempts.push_back(attempt);
  // Any non-null data makes the function fail; the value it points to is not read.
  if (data) return 0;
  std::memset(nonce32, attempt == 0 ? 0 : 7, 32);
  return 1;
}

TEST(K1LegacyLayer, SigningSkipsUnusableNoncesAndFailsWhenTheFunctionDoes) {
  context c;
  unsigned char sig[64];
  // Starts outside the valid range, so the range check below proves that signing wrote it.
  int recid = -1;
  seen_attempts.clear();
  ASSERT_EQ(secp256k1_ecdsa_sign_compact(c.ctx, msg.data(), sig, seckey.data(), recording_nonce,
                                         nullptr, &recid),
            1);
  // Exactly two calls: the zero nonce of attempt 0 is rejected, the attempt number goes up by one,
  // and the nonce of attempt 1 is used.
  EXPECT_EQ(seen_attempts, (std::vector<unsigned int>{0, 1}));
  EXPECT_GE(recid, 0);
  EXPECT_LE(recid, 3);

  unsigned char pub[33], expected[33];
  int len = 0, expected_len = 0;
  // Getting the signer's own key back shows that the signature and recid both belong to the second
  // nonce.
  ASSERT_EQ(secp256k1_ecdsa_recover_compact(c.ctx, msg.data(), sig, pub, &len, 1, recid), 1);
  ASSERT_EQ(secp256k1_ec_pubkey_create(c.ctx, expected, &expected_len, seckey.data(), 1), 1);
  EXPECT_EQ(hex(pub, 33), hex(expected, 33));

  // A nonce function that returns 0 makes signing return 0, unlike an unusable nonce, which is
  // only skipped.
  const int refuse = 1;
  EXPECT_EQ(secp256k1_ecdsa_sign_compact(c.ctx, msg.data(), sig, seckey.data(), recording_nonce,
                                         &refuse, &recid),
            0);
}

}  // namespace
