#pragma once
// The older libsecp256k1 API that the K1 code is written against: public keys pass as
// serialized bytes with a length, and failures return 0. This layer implements it on the
// current libsecp256k1; its names live in their own namespace so that they never clash with
// the current library's C symbols of the same names.
#include <cstddef>

namespace secp256k1_legacy {

/// Capability flags of a context, as the older API numbers them.
constexpr unsigned int context_flag_verify = 1u << 0;
constexpr unsigned int context_flag_sign = 1u << 1;
constexpr unsigned int context_flag_commit = 1u << 7;
constexpr unsigned int context_flag_rangeproof = 1u << 8;

struct secp256k1_context_struct;
using secp256k1_context_t = secp256k1_context_struct;

/// A new context with the capabilities in `flags`, randomized once against side channels
/// (which changes no result). Returns null when memory or randomness is lacking.
secp256k1_context_t* secp256k1_context_create(unsigned int flags);
/// Releases a context made by secp256k1_context_create; null is accepted.
void secp256k1_context_destroy(secp256k1_context_t* ctx);

}  // namespace secp256k1_legacy
