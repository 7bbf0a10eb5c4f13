#pragma once
// Pedersen commitments and range proofs of the older libsecp256k1 API, on the current
// library. Every call returns 1 on success and 0 on any failure, and never reads beyond the
// lengths it is given. docs/range_proof.md describes the generator H, the proof format and
// every hash input.
//
// A commitment is C = blind·G + value·H, written as 33 bytes: 0x08 (even Y) or 0x09 (odd Y),
// then X big-endian. The prefixes differ from a public key's 0x02 and 0x03 so that neither
// is mistaken for the other. Blinding factors and nonces are 32-byte big-endian numbers.
//
// Secrets (blinds, values, nonces, digits) only meet this layer's constant-time field, point
// and scalar arithmetic; public data (a tally, a proof being verified) takes the current
// library's faster variable-time calls.
#include <cstdint>

#include <secp256k1_legacy/secp256k1.hpp>

namespace secp256k1_legacy {

/// The largest proof that secp256k1_rangeproof_sign writes (64 mantissa bits).
constexpr int rangeproof_max_size = 5134;

/// Writes the commitment to `value` with blinding factor `blind` into `commitment` (33 bytes).
/// Returns 0 when `blind` is not below the group order, or when blind and value are both zero
/// (the point at infinity has no encoding).
[[nodiscard]] int secp256k1_pedersen_commit(const secp256k1_context_t* ctx,
                                            unsigned char* commitment, const unsigned char* blind,
                                            uint64_t value);

/// Writes the sum of the first `npositive` of the `n` factors minus the rest, modulo the group
/// order, into `blind_out` (32 bytes; zero is a valid result). Returns 0 when a count is
/// negative, `npositive` exceeds `n`, or a factor is not below the group order.
[[nodiscard]] int secp256k1_pedersen_blind_sum(const secp256k1_context_t* ctx,
                                               unsigned char* blind_out,
                                               const unsigned char* const* blinds, int n,
                                               int npositive);

/// Returns 1 when Σ commits - Σ ncommits = excess·H, i.e. the positive commitments exceed the
/// negative ones by `excess` (which may be negative) and the blinds balance; 0 when they do
/// not, a count is negative, or a commitment is malformed. Empty sides sum to zero.
[[nodiscard]] int secp256k1_pedersen_verify_tally(const secp256k1_context_t* ctx,
                                                  const unsigned char* const* commits, int pcnt,
                                                  const unsigned char* const* ncommits, int ncnt,
                                                  int64_t excess);

/// Proves that the value committed in `commit` lies in a range, and writes the proof to
/// `proof`; `*plen` is the buffer's capacity on entry and the proof's length on return.
/// The value minus `min_value` is scaled by 10^exp (`exp` -1..18; -1 proves the value exactly)
/// and proven with at least `min_bits` (0..64) mantissa bits; the low digits below 10^exp join
/// the public minimum. When `min_bits` asks for a range that would end above 2^64 - 1, the
/// widest mantissa whose range ends at or below it is used instead. Every random choice comes
/// from `nonce` (32 bytes), so that secp256k1_rangeproof_rewind with the same nonce can open
/// the proof. Runs in constant time in the value, the blind and the nonce.
/// Returns 0 when `value` is below `min_value`, `exp` or `min_bits` is out of range, no range
/// of the exponent that ends at or below 2^64 - 1 covers the value, `blind` is not below the
/// group order, `commit` is not the commitment to `value` with `blind`, or the buffer is too
/// small.
[[nodiscard]] int secp256k1_rangeproof_sign(const secp256k1_context_t* ctx, unsigned char* proof,
                                            int* plen, uint64_t min_value,
                                            const unsigned char* commit, const unsigned char* blind,
                                            const unsigned char* nonce, int exp, int min_bits,
                                            uint64_t value);

/// Returns 1 when `proof` (`plen` bytes) is a valid range proof for `commit` (33 bytes), and
/// writes the proven range [*min_value, *max_value]; 0 for an invalid or malformed proof.
[[nodiscard]] int secp256k1_rangeproof_verify(const secp256k1_context_t* ctx, uint64_t* min_value,
                                              uint64_t* max_value, const unsigned char* commit,
                                              const unsigned char* proof, int plen);

/// Verifies `proof` for `commit` and opens it with the signer's `nonce`: writes the blinding
/// factor (32 bytes), the value, the range and the embedded message, and returns 1. Proofs
/// made here embed no message, so `*outlen` (capacity on entry) is set to 0. Returns 0 when
/// the proof is invalid or malformed, or when the nonce does not open it (the opened value
/// and blind must reproduce `commit`); the outputs may then hold partial results.
[[nodiscard]] int secp256k1_rangeproof_rewind(const secp256k1_context_t* ctx,
                                              unsigned char* blind_out, uint64_t* value_out,
                                              unsigned char* message_out, int* outlen,
                                              const unsigned char* nonce, uint64_t* min_value,
                                              uint64_t* max_value, const unsigned char* commit,
                                              const unsigned char* proof, int plen);

/// Reads a proof's header: its exponent, mantissa bit count and range. Returns 0 when the
/// proof is malformed (its length, header, coordinates or scalars), without checking the
/// ring signatures.
[[nodiscard]] int secp256k1_rangeproof_info(const secp256k1_context_t* ctx, int* exp, int* mantissa,
                                            uint64_t* min_value, uint64_t* max_value,
                                            const unsigned char* proof, int plen);

}  // namespace secp256k1_legacy
