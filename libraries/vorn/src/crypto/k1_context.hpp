#pragma once
// The process-wide curve-library context that every K1 operation uses.
#include <secp256k1_legacy/secp256k1.hpp>

namespace vorn::ecc::detail {

/// The shared context, made on first use with the verify, sign, commitment and range-proof
/// capabilities (flags 0x183) and never destroyed.
const secp256k1_legacy::secp256k1_context_t* _get_context();

/// Makes sure, once per process, that the context exists and OpenSSL is initialised.
void _init_lib();

}  // namespace vorn::ecc::detail
