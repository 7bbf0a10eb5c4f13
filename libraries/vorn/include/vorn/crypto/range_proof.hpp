#pragma once
// Pedersen commitments and range proofs on secp256k1.
//
// A commitment C = blind·G + value·H hides `value`; H is a second generator whose discrete
// logarithm to G nobody knows (docs/range_proof.md shows how it is derived). Commitments add:
// the sum of commitments commits to the sum of the values under the sum of the blinds. A range
// proof shows that a commitment's value lies in a stated range and reveals nothing else but
// the range, its exponent and its minimum; whoever holds the signing nonce can rewind it to
// recover the value and the blind.
//
// Failures of the calls that produce a value throw vorn::assert_exception naming the failed
// library call; the two checks report failure through their result alone.
//
// Every function here may be called from several threads at once: they keep no state of their
// own and only read the shared curve context, and every buffer they use is local to the call.
// A caller that shares an output object between threads must order those calls itself.
#include <cstdint>
#include <string>
#include <vector>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>

namespace vorn::ecc {

/// A commitment as 33 bytes: 0x08 or 0x09 (the parity of Y), then X big-endian.
using commitment_type = vorn::array<char, 33>;
/// A blinding factor or nonce: 32 big-endian bytes, below the group order n.
using blind_factor_type = vorn::sha256;

/// What a range proof states about itself.
struct range_proof_summary {
  int32_t exp;         ///< base-10 exponent: the proven value steps by 10^exp (-1: exact value)
  int32_t mantissa;    ///< mantissa bits: the range spans (2^mantissa - 1)·10^exp
  uint64_t min_value;  ///< the smallest value the proof allows
  uint64_t max_value;  ///< the largest value the proof allows
};

/// The commitment to `value` with blinding factor `blind`. Throws vorn::assert_exception when
/// `blind` is not below n, or when blind and value are both zero.
[[nodiscard]] commitment_type blind(const blind_factor_type& blind, uint64_t value);

/// The first `non_neg` factors minus the rest, modulo n (zero is a valid result). Throws
/// vorn::assert_exception when `non_neg` exceeds the number of factors or a factor is not
/// below n.
[[nodiscard]] blind_factor_type blind_sum(const std::vector<blind_factor_type>& blinds_in,
                                          uint32_t non_neg);

/// True when Σ `commits_in` - Σ `neg_commits_in` = `excess`·H with the blinds cancelling, that
/// is, when the positive side's values exceed the negative side's by `excess` (which may be
/// negative). False otherwise, and for a malformed commitment; never throws for that.
[[nodiscard]] bool verify_sum(const std::vector<commitment_type>& commits_in,
                              const std::vector<commitment_type>& neg_commits_in, int64_t excess);

/// True when `proof` is a valid range proof for `commit`; the proven range is then written to
/// `min_val` and `max_val`. False for an invalid or malformed proof.
/// \param[out] min_val the smallest value the proof allows
/// \param[out] max_val the largest value the proof allows
/// \param[in] commit the commitment the proof is for
/// \param[in] proof the proof's bytes
[[nodiscard]] bool verify_range(uint64_t& min_val, uint64_t& max_val, const commitment_type& commit,
                                const std::vector<char>& proof);

/// A range proof (at most 5134 bytes) that `commit`, made with `commit_blind` and
/// `actual_value`, holds a value in [min, min + (2^mantissa - 1)·10^base10_exp]. The mantissa
/// has as many bits as the value needs and at least `min_bits` (0..64), unless that range
/// would end above 2^64 - 1: then it is the widest mantissa whose range ends at or below it.
/// The digits of `actual_value - min_value` below 10^base10_exp join the public minimum;
/// `base10_exp` -1 proves the value exactly. All randomness comes from `nonce`. Throws
/// vorn::assert_exception when the value is below `min_value`, an argument is out of range, no
/// range of that exponent that ends at or below 2^64 - 1 covers the value, or `commit` is not
/// the commitment to `actual_value` with `commit_blind`.
[[nodiscard]] std::vector<char> range_proof_sign(uint64_t min_value, const commitment_type& commit,
                                                 const blind_factor_type& commit_blind,
                                                 const blind_factor_type& nonce, int8_t base10_exp,
                                                 uint8_t min_bits, uint64_t actual_value);

/// Verifies `proof` for `commit` and opens it with the signing nonce, and returns true; it
/// never returns false. Throws vorn::assert_exception when the proof is invalid or the nonce
/// does not open it; the outputs may then hold partial results.
/// \param[out] blind_out the commitment's blinding factor (a secret: the caller wipes it)
/// \param[out] value_out the committed value (a secret too)
/// \param[out] message_out the message embedded in the proof (empty for proofs made here)
/// \param[in] nonce the nonce the proof was signed with
/// \param[out] min_val the smallest value the proof allows
/// \param[out] max_val the largest value the proof allows
/// \param[in] commit the commitment the proof is for
/// \param[in] proof the proof's bytes
[[nodiscard]] bool verify_range_proof_rewind(blind_factor_type& blind_out, uint64_t& value_out,
                                             std::string& message_out,
                                             const blind_factor_type& nonce, uint64_t& min_val,
                                             uint64_t& max_val, commitment_type commit,
                                             const std::vector<char>& proof);

/// The exponent, mantissa and range that `proof` states, after checking its encoding (not its
/// signatures). Throws vorn::assert_exception for a malformed proof.
[[nodiscard]] range_proof_summary range_get_info(const std::vector<char>& proof);

}  // namespace vorn::ecc
