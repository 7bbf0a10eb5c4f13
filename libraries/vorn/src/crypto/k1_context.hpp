#pragma once
// The process-wide curve-library context that every K1 curve operation uses. Only the
// modules that link the curve library include this header.
#include <secp256k1_legacy/secp256k1.hpp>

namespace vorn::ecc::detail {

/// The shared context, made on first use with the verify, sign, commitment and range-proof
/// capabilities and never destroyed. Null when it cannot be made (no memory or randomness);
/// a failure is not kept, so the next call tries again.
const secp256k1_legacy::secp256k1_context_t* _get_context();

}  // namespace vorn::ecc::detail
