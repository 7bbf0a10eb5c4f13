#pragma once
// A range-proof forger: the layer's signing without the check that the blind and the value
// open the commitment. Given a commitment to another value it yields a proof that must not
// verify.
#include <cstdint>

#include "rangeproof.hpp"

namespace secp256k1_legacy {

/// A proof for `value` and `blind`, bound to `commit` whether or not they open it; returns
/// what secp256k1_rangeproof_sign returns.
inline int forge_range_proof(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                             uint64_t min_value, const unsigned char* commit,
                             const unsigned char* blind, const unsigned char* nonce, int exp,
                             int min_bits, uint64_t value) {
  return detail::rangeproof_prove(ctx, proof, plen, min_value, commit, blind, nonce, exp, min_bits,
                                  value);
}

}  // namespace secp256k1_legacy
