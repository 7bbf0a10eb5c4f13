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
#include <vector>

#include <secp256k1.h>
#include <vorn/core/secret.hpp>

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
/// The formulas and the comb for y^2 = x^3 + b, whose only parameter is b3 = 3·b. The
/// operators above and the tables below are the instances for b = 7; a test runs the same code
/// on a curve of small order. The additions stay out of line: inlined into the comb's loop
/// they cost it 8% more instructions.
template <uint32_t b3>
struct curve {
  [[gnu::noinline]] static proj add(const proj& a, const proj& b) {
    field t0 = a.x * b.x, t1 = a.y * b.y, t2 = a.z * b.z;
    field t3 = (a.x + a.y) * (b.x + b.y) - (t0 + t1);  // X1·Y2 + X2·Y1
    field t4 = (a.y + a.z) * (b.y + b.z) - (t1 + t2);  // Y1·Z2 + Y2·Z1
    field y3 = (a.x + a.z) * (b.x + b.z) - (t0 + t2);  // X1·Z2 + X2·Z1
    t0 = t0 + t0 + t0;
    t2 = mul_small(t2, b3);
    field z3 = t1 + t2;
    t1 = t1 - t2;
    y3 = mul_small(y3, b3);
    proj r;
    r.x = t3 * t1 - t4 * y3;
    r.y = t1 * z3 + y3 * t0;
    r.z = z3 * t4 + t0 * t3;
    return r;
  }

  /// a + b for a finite b.
  [[gnu::noinline]] static proj add(const proj& a, const affine& b) {
    field t0 = a.x * b.x, t1 = a.y * b.y;
    field t3 = (b.x + b.y) * (a.x + a.y) - (t0 + t1);  // X1·Y2 + X2·Y1
    field t4 = b.y * a.z + a.y;                        // Y1 + Y2·Z1
    field y3 = b.x * a.z + a.x;                        // X1 + X2·Z1
    t0 = t0 + t0 + t0;
    field t2 = mul_small(a.z, b3);
    field z3 = t1 + t2;
    t1 = t1 - t2;
    y3 = mul_small(y3, b3);
    proj r;
    r.x = t3 * t1 - t4 * y3;
    r.y = t1 * z3 + y3 * t0;
    r.z = z3 * t4 + t0 * t3;
    return r;
  }

  static proj twice(const proj& a) {
    field t0 = a.y.square();
    field z3 = t0 + t0;
    z3 = z3 + z3;
    z3 = z3 + z3;  // 8·Y^2
    field t1 = a.y * a.z;
    field t2 = mul_small(a.z.square(), b3);
    proj r;
    field x3 = t2 * z3;
    field y3 = t0 + t2;
    r.z = t1 * z3;
    t2 = t2 + t2 + t2;
    t0 = t0 - t2;
    r.y = t0 * y3 + x3;
    x3 = t0 * (a.x * a.y);
    r.x = x3 + x3;
    return r;
  }

  /// The comb table of `base`, a point whose order has no factor below 16, so that no entry
  /// is infinity.
  static comb_table comb(const affine& base) {
    // Rows of (v + 1)·16^k·P in projective form, then one conversion for the whole table.
    std::vector<proj> all(64 * 15);
    proj row_base = proj::from(base);
    for (int k = 0; k < 64; ++k) {
      proj cur = row_base;
      for (int v = 0; v < 15; ++v) {
        all[k * 15 + v] = cur;
        cur = add(cur, row_base);
      }
      row_base = cur;  // 16·(16^k·P)
    }
    std::vector<uint64_t> inf(all.size());
    comb_table t;
    to_affine(all.data(), all.size(), &t.entry[0][0], inf.data());
    return t;
  }

  /// acc + x·P for the base P of `table`, reading the low `windows` 4-bit digits of x.
  static proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows) {
    proj r = acc, sum;
    affine entry;
    uint64_t digit = 0;
    for (int k = 0; k < windows; ++k) {
      digit = (x.v[k / 16] >> (4 * (k % 16))) & 15;
      entry = select_entry(table.entry[k], digit);
      sum = add(r, entry);
      // A zero digit adds nothing; the sum with the empty entry is computed and dropped.
      r = proj::select(equal_small(digit, 0), r, sum);
    }
    // The digits and the partial sums would tell the secret multiple.
    vorn::secure_clear(digit);
    vorn::secure_clear(entry);
    vorn::secure_clear(sum);
    return r;
  }

 private:
  // All ones when the small values a and b are equal.
  static uint64_t equal_small(uint64_t a, uint64_t b) { return 0 - (((a ^ b) - 1) >> 63); }

  // Entry `digit` - 1 of a row, reading every entry; zero for digit 0.
  static affine select_entry(const affine* row, uint64_t digit) {
    affine r;
    for (uint64_t j = 0; j < 15; ++j) {
      uint64_t m = equal_small(digit, j + 1);
      for (int i = 0; i < 4; ++i) {
        r.x.v[i] |= row[j].x.v[i] & m;
        r.y.v[i] |= row[j].y.v[i] & m;
      }
    }
    return r;
  }
};
using secp256k1_curve = curve<21>;  // b = 7

/// The tables of G and of the commitment generator H, built on first use.
const comb_table& comb_g();
const comb_table& comb_h(const ::secp256k1_context* ctx);

/// acc + x·P for the base P of `table`, reading the low `windows` 4-bit digits of x (64 for a
/// full scalar, 16 for a 64-bit value).
proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows = 64);

/// a·G + b·H.
proj mul_gh(const ::secp256k1_context* ctx, const scalar& a, const scalar& b, int b_windows = 64);

}  // namespace secp256k1_legacy::detail
