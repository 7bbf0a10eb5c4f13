// The lazily built P-256 group and field keep no failure: built while memory runs out they
// report it, and a later call builds them. A test binary of its own, since it replaces
// OpenSSL's allocator for the whole process.
#include <atomic>
#include <cstdlib>

#include <openssl/crypto.h>

#include "r1_test.hpp"

namespace {

namespace detail = vorn::crypto::r1::detail;

std::atomic<bool> failing{false};

void* maybe_malloc(size_t n, const char*, int) { return failing ? nullptr : std::malloc(n); }
void* maybe_realloc(void* p, size_t n, const char*, int) {
  return failing ? nullptr : std::realloc(p, n);
}
void plain_free(void* p, const char*, int) { std::free(p); }

// OpenSSL takes an allocator only before its first allocation.
const bool installed = CRYPTO_set_mem_functions(maybe_malloc, maybe_realloc, plain_free);

TEST(R1LazyStatics, AFirstConstructionThatFailsIsTriedAgain) {
  ASSERT_TRUE(installed);
  // OpenSSL's own one-time state, which would keep a failure, is made before memory runs out.
  vorn::bn_ctx ctx(BN_CTX_new());
  vorn::ssl_bignum v, y;
  ASSERT_TRUE(ctx && v && y && BN_set_word(v, 4));
  {
    vorn::ec_group warm(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    ASSERT_TRUE(warm);
  }
  ERR_clear_error();

  failing = true;
  const EC_GROUP* group_while_failing = detail::p256_group();
  const bool root_while_failing = detail::p256_sqrt(y, v, ctx);
  failing = false;
  ERR_clear_error();

  EXPECT_EQ(group_while_failing, nullptr);
  EXPECT_FALSE(root_while_failing);
  EXPECT_NE(detail::p256_group(), nullptr);
  ASSERT_TRUE(detail::p256_sqrt(y, v, ctx));
  vorn::ssl_bignum square;
  ASSERT_TRUE(BN_mod_sqr(square, y, r1_test::field_prime(), ctx));
  EXPECT_TRUE(BN_is_word(square, 4));
  const vorn::crypto::r1::private_key key = vorn::crypto::r1::private_key::generate();
  const vorn::sha256 digest = vorn::sha256::hash("after");
  EXPECT_EQ(vorn::crypto::r1::public_key(key.sign_compact(digest), digest, true).serialize(),
            key.get_public_key().serialize());
}

}  // namespace
