/*
 * Initializes OpenSSL once; the static local keeps that result for later calls.
 */
#include <vorn/core/openssl.hpp>

#include <openssl/crypto.h>

namespace vorn {

int init_openssl() {
  static const int result = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  return result;
}

}  // namespace vorn
