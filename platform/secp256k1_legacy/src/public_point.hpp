#pragma once
// Public points, handled by the current library's fast variable-time calls, so a `point` only
// ever holds public data; points that still hold secrets are the layer's own
// (ct_point.hpp). The library cannot represent the point at infinity, so `point`
// carries it as a flag and every sum handles it explicitly.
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
/// The sum of `count` public points in one call to the library's combine, which works in
/// projective form and so passes through partial sums at infinity; infinite inputs are
/// skipped and an infinite result is reported as such.
point sum(const ::secp256k1_context* ctx, const point* pts, size_t count);

/// x·G for a public x (zero gives infinity).
point mul_g(const ::secp256k1_context* ctx, const scalar& x);
/// x·P for public x and P, through the library's variable-time multiplication.
point mul_pub(const ::secp256k1_context* ctx, const point& p, const scalar& x);
/// The affine coordinates of a finite public point. Should its encoding fail (it cannot for a
/// point the library made or parsed), the result is (0, 0), which is no point of the curve, so
/// that every comparison with it fails.
affine affine_of(const ::secp256k1_context* ctx, const point& p);

/// A public point in the form the recovery call reads: compressed bytes, or infinity.
struct compressed {
  unsigned char ser[33] = {};
  bool inf = true;
};
compressed compress(const ::secp256k1_context* ctx, const point& p);

/// out[k] = a[k] + b[k] for `count` pairs of public points, in affine form with one field
/// inversion for the whole batch. Pairs with equal X (a doubling, or a sum at infinity), which
/// honest proofs never meet, are added by the library instead.
void add_batch(const ::secp256k1_context* ctx, const point* a, const point* b, size_t count,
               compressed* out);

/// s·G - e·P for public s, e and P: one variable-time double multiplication through the
/// library's recovery call (two plain calls when P's X is n, which recovery cannot take).
/// False only when `p` is not a point.
bool mul_add_pub(const ::secp256k1_context* ctx, const compressed& p, const scalar& s,
                 const scalar& e, point& out);

/// Writes the 33-byte compressed form, or 33 zero bytes for infinity. False (with zeros
/// written) when the library cannot encode the point.
bool serialize(const ::secp256k1_context* ctx, const point& p, unsigned char out[33]);
/// Lifts a point from its X coordinate and Y parity; false when X is not on the curve.
bool lift(const ::secp256k1_context* ctx, const unsigned char x[32], int odd, point& out);

}  // namespace secp256k1_legacy::detail
