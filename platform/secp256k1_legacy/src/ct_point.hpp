#pragma once
// Points that still hold secrets: a commitment before it is published, a digit commitment, a
// ring's nonce point, every step of a ring signature. The current library's point types are
// opaque and its addition and encoding are variable-time, so these points live here, in
// homogeneous projective coordinates (x = X/Z, y = Y/Z, infinity (0 : 1 : 0)), added with the
// complete formulas of Renes, Costello and Batina ("Complete addition formulas for prime order
// elliptic curves", 2016) for a = 0, which need no case for doubling or infinity. Fixed-base
// multiples of G and H come from comb tables built once from public data and scanned in full
// on every lookup. Everything here runs in constant time.
#include <cstddef>
#include <cstdint>

#include <secp256k1.h>

#include "field.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy::detail {

/// A finite point in affine coordinates.
struct affine {
  field x, y;
};

/// A point in homogeneous projective coordinates.
struct proj {
  field x, y = field::from_u64(1), z;  // the point at infinity by default

  static proj from(const affine& a) { return proj{a.x, a.y, field::from_u64(1)}; }
  /// All ones for the point at infinity, else zero.
  uint64_t infinity_mask() const { return z.zero_mask(); }
  /// `a` where `mask` is all ones, `b` where it is zero.
  static proj select(uint64_t mask, const proj& a, const proj& b) {
    return proj{field::select(mask, a.x, b.x), field::select(mask, a.y, b.y),
                field::select(mask, a.z, b.z)};
  }
};

proj operator+(const proj& a, const proj& b);
/// a + b for a finite b.
proj operator+(const proj& a, const affine& b);
proj operator-(const proj& a);
proj twice(const proj& a);

/// All ones when `a` is the finite point `b`, else zero.
uint64_t equal_mask(const proj& a, const affine& b);

/// Converts `count` points to affine form with one inversion for all of them; `infinity[k]`
/// receives the mask of point k (its affine coordinates are then zero).
void to_affine(const proj* in, size_t count, affine* out, uint64_t* infinity);

/// Writes 0x02 | parity of y, then x (33 bytes); 33 zero bytes when `infinity` is all ones.
void compress(const affine& a, uint64_t infinity, unsigned char out[33]);

/// The comb table of a fixed base P: entry [k][v] is (v + 1)·16^k·P.
struct comb_table {
  affine entry[64][15];
};
/// The tables of G and of the commitment generator H, built on first use.
const comb_table& comb_g();
const comb_table& comb_h(const ::secp256k1_context* ctx);

/// acc + x·P for the base P of `table`, reading the low `windows` 4-bit digits of x (64 for a
/// full scalar, 16 for a 64-bit value).
proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows = 64);

/// a·G + b·H.
proj mul_gh(const ::secp256k1_context* ctx, const scalar& a, const scalar& b, int b_windows = 64);

}  // namespace secp256k1_legacy::detail
