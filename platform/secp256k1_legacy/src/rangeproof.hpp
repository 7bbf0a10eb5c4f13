#pragma once
// The layer's own entry to range-proof signing, below the public call's check.
#include <cstdint>

#include <secp256k1_legacy/secp256k1.hpp>

namespace secp256k1_legacy::detail {

/// secp256k1_rangeproof_sign after its check that `blind` and `value` open `commit`, which
/// the caller vouches for: the proof is written for `value` and `blind` and bound to `commit`
/// (its prefix and X are still checked). Given a commitment to another value it yields a proof
/// whose implied digit lies outside its ring, which must not verify; the tests forge with it.
/// Returns what secp256k1_rangeproof_sign returns.
int rangeproof_prove(const secp256k1_context_t* ctx, unsigned char* proof, int* plen,
                     uint64_t min_value, const unsigned char* commit, const unsigned char* blind,
                     const unsigned char* nonce, int exp, int min_bits, uint64_t value);

}  // namespace secp256k1_legacy::detail
