/*
 * Pairs a native libsecp256k1 context, which the wrapper owns and destroys, with the caller's
 * flags, which are stored but not passed to the library.
 */
#include "context.hpp"

#include <openssl/rand.h>

namespace secp256k1_legacy {

secp256k1_context_t* secp256k1_context_create(unsigned int flags) {
  ::secp256k1_context* native = ::secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  if (!native) return nullptr;
  unsigned char seed[32];
  // The random seed blinds the library's secret multiplications; without one, creation fails
  // instead of going on unblinded.
  if (RAND_bytes(seed, sizeof seed) != 1 || !::secp256k1_context_randomize(native, seed)) {
    ::secp256k1_context_destroy(native);
    return nullptr;
  }
  return new secp256k1_context_struct{native, flags};
}

void secp256k1_context_destroy(secp256k1_context_t* ctx) {
  if (!ctx) return;
  ::secp256k1_context_destroy(ctx->native);
  delete ctx;
}

}  // namespace secp256k1_legacy
