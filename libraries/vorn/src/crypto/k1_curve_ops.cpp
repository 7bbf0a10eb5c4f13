// The shared curve-library context and the K1 operations that combine keys with other
// values.
#include "k1_context.hpp"

#include <vorn/core/openssl.hpp>

namespace vorn::ecc::detail {

const secp256k1_legacy::secp256k1_context_t* _get_context() {
  // Verify, sign, commitment and range-proof capabilities.
  static secp256k1_legacy::secp256k1_context_t* ctx = secp256k1_legacy::secp256k1_context_create(0x183);
  return ctx;
}

void _init_lib() {
  static const secp256k1_legacy::secp256k1_context_t* ctx = _get_context();
  static int init_o = vorn::init_openssl();
  (void)ctx;
  (void)init_o;
}

}  // namespace vorn::ecc::detail
