// The cached secp256k1 group while OpenSSL runs out of memory: the failure is reported, not
// kept, and a later call builds the group. A test binary of its own, since it replaces
// OpenSSL's allocator for the whole process and needs the group not yet built.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <vorn/crypto/k1_curve.hpp>
#include <vorn/exception.hpp>

namespace {

namespace detail = vorn::ecc::detail;

std::atomic<bool> out_of_memory{false};

void* maybe_malloc(size_t n, const char*, int) { return out_of_memory ? nullptr : std::malloc(n); }
void* maybe_realloc(void* p, size_t n, const char*, int) {
  return out_of_memory ? nullptr : std::realloc(p, n);
}
void plain_free(void* p, const char*, int) { std::free(p); }

// OpenSSL takes an allocator only before its first allocation.
const bool installed = CRYPTO_set_mem_functions(maybe_malloc, maybe_realloc, plain_free);

TEST(K1Memory, GroupThatCouldNotBeMadeIsMadeOnALaterCall) {
  ASSERT_TRUE(installed);
  // OpenSSL's own one-time state, which would keep a failure, is made before memory runs out.
  {
    vorn::ec_group warm(EC_GROUP_new_by_curve_name(NID_secp256k1));
    ASSERT_TRUE(warm);
  }

  out_of_memory = true;
  EXPECT_THROW((void)detail::get_curve(), vorn::exception);
  EXPECT_THROW((void)detail::get_curve_order(), vorn::exception);
  out_of_memory = false;
  ERR_clear_error();

  EXPECT_EQ(EC_GROUP_get_curve_name(detail::get_curve()), NID_secp256k1);
  EXPECT_EQ(detail::get_curve_order().str(),
            "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
}

}  // namespace
