// A shared curve context that could not be made is not kept: the linker sends the module's
// calls of the curve library's context creation here (--wrap), so creation can fail on request.
#include <string>

#include <gtest/gtest.h>

#include <secp256k1_legacy/secp256k1.hpp>

#include <vorn/crypto/k1.hpp>
#include <vorn/exception.hpp>

namespace {
int failures_left = 0;
int attempts = 0;
}  // namespace

extern "C" secp256k1_legacy::secp256k1_context_t*
__real__ZN16secp256k1_legacy24secp256k1_context_createEj(unsigned int flags);
extern "C" secp256k1_legacy::secp256k1_context_t*
__wrap__ZN16secp256k1_legacy24secp256k1_context_createEj(unsigned int flags) {
  ++attempts;
  if (failures_left > 0) {
    --failures_left;
    return nullptr;
  }
  return __real__ZN16secp256k1_legacy24secp256k1_context_createEj(flags);
}

namespace {

TEST(K1Context, AFailedCreationIsTriedAgainByTheNextCall) {
  // This test must make the process's first context: it runs alone in its binary.
  failures_left = 2;
  const auto key = vorn::ecc::private_key::regenerate(vorn::sha256::hash(std::string("retry")));
  try {
    (void)key.get_public_key();
    ADD_FAILURE() << "a key was made without a context";
  } catch (const vorn::assert_exception& e) {
    EXPECT_NE(e.to_detail_string().find("secp256k1_ec_pubkey_create("), std::string::npos);
  }
  EXPECT_EQ(failures_left, 0);
  const int before = attempts;
  const vorn::ecc::public_key pub = key.get_public_key();  // made now
  EXPECT_TRUE(pub.valid());
  EXPECT_EQ(attempts, before + 1);
  EXPECT_EQ(key.get_public_key(), pub);  // and kept
  EXPECT_EQ(attempts, before + 1);
}

}  // namespace
