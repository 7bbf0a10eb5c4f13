#pragma once
// The second generator H, the 33-byte commitment encoding and the multiples of H that range
// proofs need.
#include <cstdint>

#include <secp256k1.h>

#include "ct_point.hpp"
#include "double_mul.hpp"
#include "public_point.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy::detail {

/// Commitment prefixes: 0x08 for an even Y, 0x09 for an odd one, never a public key's.
constexpr unsigned char commitment_prefix = 0x08;

/// H, lifted once from the hash of a fixed text (documented with the proof format).
const point& generator_h(const ::secp256k1_context* ctx);

/// C = blind·G + value·H, in constant time.
proj commit(const ::secp256k1_context* ctx, const scalar& blind, uint64_t value);
/// Writes a commitment that is now public; false for infinity, which has no encoding. The
/// point is marked public for the constant-time check before anything reads it.
bool write_commitment(const proj& c, unsigned char out[33]);
/// Reads a 33-byte commitment; false for a wrong prefix or an X that is not on the curve.
bool parse_commitment(const ::secp256k1_context* ctx, const unsigned char in[33], point& out);
/// The same, into the affine form that the double multiplication reads.
bool parse_commitment(const unsigned char in[33], public_affine& out);
/// H in that form.
const public_affine& generator_h_affine(const ::secp256k1_context* ctx);

/// The multiples of H that the rings of exponent `exp` (0..18) need, computed once: row i
/// holds j·M_i·H, M_i = 10^exp·4^i, for j = 0..3, in the layer's projective form for the
/// signer's selection by a secret digit and, for j = 1..3, in affine form for the verifier.
struct h_row {
  proj digit[4];       // j·M_i·H, j = 0..3
  affine multiple[4];  // j·M_i·H, j = 1..3 (entry 0 unused)
};
constexpr int max_rings = 32;
const h_row* h_multiples(const ::secp256k1_context* ctx, int exp);

}  // namespace secp256k1_legacy::detail
