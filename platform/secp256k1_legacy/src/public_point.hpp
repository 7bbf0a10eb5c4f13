#pragma once
// Public points in the current library's form, for the tally of commitments and the tests:
// its variable-time calls handle them, so a `point` only ever holds public data. Points that
// still hold secrets are the layer's own (ct_point.hpp), and so are the verifier's
// (double_mul.hpp). The library cannot represent the point at infinity, so `point` carries it
// as a flag and every sum handles it explicitly.
#include <cstddef>
#include <cstdint>

#include <secp256k1.h>

#include "ct_point.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy::detail {

struct point {
  ::secp256k1_pubkey pk{};
  bool inf = true;
};

/// a + b, handling infinity on either side and in the result (public values: the library's
/// combine is used).
point add(const ::secp256k1_context* ctx, const point& a, const point& b);
point negate(const ::secp256k1_context* ctx, const point& a);
/// x·G for a public x (zero gives infinity).
point mul_g(const ::secp256k1_context* ctx, const scalar& x);
/// x·P for public x and P, through the library's variable-time multiplication.
point mul_pub(const ::secp256k1_context* ctx, const point& p, const scalar& x);
/// The affine coordinates of a finite public point. Should its encoding fail (it cannot for a
/// point the library made or parsed), the result is (0, 0), which is no point of the curve, so
/// that every comparison with it fails.
affine affine_of(const ::secp256k1_context* ctx, const point& p);

/// Writes the 33-byte compressed form, or 33 zero bytes for infinity. False (with zeros
/// written) when the library cannot encode the point.
bool serialize(const ::secp256k1_context* ctx, const point& p, unsigned char out[33]);
/// Lifts a point from its X coordinate and Y parity; false when X is not on the curve.
bool lift(const ::secp256k1_context* ctx, const unsigned char x[32], int odd, point& out);

}  // namespace secp256k1_legacy::detail
