// OpenSSL fails to set its default locations only when it runs out of memory, so this
// binary installs an allocator that can be told to fail. It must be in place before
// OpenSSL allocates anything, hence a binary of its own and an early constructor.
#include <vorn/trust_roots.hpp>

#include <cstdlib>
#include <string>

#include <openssl/crypto.h>

#include <gtest/gtest.h>

namespace {

// Allocations left before they start to fail; negative: never fail.
int allocations_left = -1;

bool next_allocation_fails() {
  if (allocations_left < 0) return false;
  if (allocations_left == 0) return true;
  --allocations_left;
  return false;
}

void* failing_malloc(size_t n, const char*, int) {
  return next_allocation_fails() ? nullptr : std::malloc(n);
}
void* failing_realloc(void* p, size_t n, const char*, int) {
  return next_allocation_fails() ? nullptr : std::realloc(p, n);
}
void plain_free(void* p, const char*, int) { std::free(p); }

int allocator_installed = 0;
__attribute__((constructor(101))) void install_allocator() {
  allocator_installed = CRYPTO_set_mem_functions(failing_malloc, failing_realloc, plain_free);
}

// Fails the k-th allocation inside the call for k = 0, 1, ... until the call gets through:
// every failure must surface as the documented exception, none as a silent return.
TEST(TrustRootsFailure, OpenSslFailureThrowsSystemError) {
  if (!allocator_installed) GTEST_SKIP() << "OpenSSL allocated before the test allocator was set";
  // Missing locations keep the call short; they are no error in themselves.
  setenv("SSL_CERT_FILE", "/nonexistent/cert.pem", 1);
  setenv("SSL_CERT_DIR", "/nonexistent/certs", 1);
  int failures = 0;
  int k = 0;
  for (; k < 200; ++k) {
    boost::asio::ssl::context ctx(boost::asio::ssl::context::tls_client);
    allocations_left = k;
    try {
      vorn::add_system_trust_roots_to_context(ctx);
      allocations_left = -1;
      break;
    } catch (const boost::system::system_error& e) {
      allocations_left = -1;
      ++failures;
      EXPECT_EQ(std::string(e.what()).rfind("set_default_verify_paths: ", 0), 0u) << e.what();
      EXPECT_EQ(&e.code().category(), &boost::asio::error::get_ssl_category());
    }
  }
  EXPECT_LT(k, 200) << "the call never succeeded";
  EXPECT_GT(failures, 0) << "no injected allocation failure reached the call";
}

}  // namespace
