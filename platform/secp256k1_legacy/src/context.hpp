#pragma once
// Shared by the layer's own sources only: the current library's context behind a layer
// context.
#include <secp256k1.h>

#include <secp256k1_legacy/secp256k1.hpp>

namespace secp256k1_legacy {

struct secp256k1_context_struct {
  ::secp256k1_context* native;
  unsigned int flags;
};

/// The current library's context of `ctx`.
inline const ::secp256k1_context* native(const secp256k1_context_t* ctx) { return ctx->native; }

}  // namespace secp256k1_legacy
