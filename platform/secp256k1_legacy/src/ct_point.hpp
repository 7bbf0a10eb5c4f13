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

#include <emmintrin.h>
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

/// Windows of a comb: 52 signed 5-bit digits cover any 256-bit scalar, 13 a 64-bit value.
constexpr int comb_windows = 52;
constexpr int comb_value_windows = 13;

/// The comb table of a fixed base P: entry [k][j] is (2j + 1)·32^k·P, the odd multiples that
/// the signed digits select.
struct comb_table {
  affine entry[comb_windows][16];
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
    r.x = mul_sum(t3, t1, t4, -y3);
    r.y = mul_sum(t1, z3, y3, t0);
    r.z = mul_sum(z3, t4, t0, t3);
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

  /// The comb table of `base`, a point of odd order above 31·32^51 or of prime order above
  /// 31, so that no entry is infinity.
  static comb_table comb(const affine& base) {
    // Rows of the odd multiples of 32^k·P in projective form, then one conversion for the
    // whole table.
    std::vector<proj> all(comb_windows * 16);
    proj row_base = proj::from(base);
    for (int k = 0; k < comb_windows; ++k) {
      const proj two = twice(row_base);
      proj cur = row_base;
      for (int j = 0; j < 16; ++j) {
        all[k * 16 + j] = cur;
        cur = add(cur, two);
      }
      row_base = add(all[k * 16 + 15], row_base);  // 31·B + B = 32·B
    }
    std::vector<uint64_t> inf(all.size());
    comb_table t;
    to_affine(all.data(), all.size(), &t.entry[0][0], inf.data());
    return t;
  }

  /// acc + x·P for the base P of `table`, for an x below 2^(5·windows − 1): comb_windows for a
  /// full scalar, comb_value_windows for a 64-bit value.
  ///
  /// x is written with odd digits only, d_i in [−31, 31], so that every window adds one table
  /// entry and no digit asks for the empty one: an odd k is Σ d_i·32^i with
  /// d_i = 2·(bits 5i+1 .. 5i+5 of k) − 31 below the last window and 2·(k >> (5·windows − 4)) + 1
  /// in it. An even x is taken as x + 1, and P is taken away at the end by mask.
  static proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows) {
    const uint64_t even = 0 - (1 ^ (x.v[0] & 1));
    uint64_t k[5] = {x.v[0] | 1, x.v[1], x.v[2], x.v[3], 0};
    proj r = acc;
    affine entry;
    uint64_t bits = 0, negative = 0;
    for (int i = 0; i < windows; ++i) {
      const int pos = i + 1 < windows ? 5 * i + 1 : 5 * windows - 4;
      bits = take5(k, pos);
      // The signed digit, its sign as a mask and the index of its magnitude: |d| = 2j + 1.
      const int64_t d = i + 1 < windows ? static_cast<int64_t>(2 * bits) - 31
                                        : static_cast<int64_t>(2 * bits + 1);
      negative = static_cast<uint64_t>(d >> 63);
      const uint64_t magnitude = (static_cast<uint64_t>(d) ^ negative) - negative;
      entry = select_entry(table.entry[i], magnitude >> 1);
      entry.y = field::select(negative, -entry.y, entry.y);
      r = add(r, entry);
    }
    entry = table.entry[0][0];
    entry.y = -entry.y;
    r = proj::select(even, add(r, entry), r);
    // The digits, the entries and the partial sums would tell the secret multiple.
    vorn::secure_clear(k);
    vorn::secure_clear(bits);
    vorn::secure_clear(negative);
    vorn::secure_clear(entry);
    return r;
  }

 private:
  // Bits pos .. pos + 4 of the 320-bit k (pos below 256).
  static uint64_t take5(const uint64_t* k, int pos) {
    const int word = pos / 64, shift = pos % 64;
    uint64_t v = k[word] >> shift;
    if (shift > 59) v |= k[word + 1] << (64 - shift);
    return v & 31;
  }

  // Entry j of a row, reading every entry: each is kept or dropped by a mask, 128 bits at a
  // time.
  static affine select_entry(const affine* row, uint64_t j) {
    static_assert(sizeof(affine) == 64);
    const __m128i want = _mm_set1_epi32(static_cast<int>(j));
    __m128i r[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                    _mm_setzero_si128()};
    for (int e = 0; e < 16; ++e) {
      const __m128i m = _mm_cmpeq_epi32(want, _mm_set1_epi32(e));
      const auto* p = reinterpret_cast<const __m128i*>(&row[e]);
      for (int i = 0; i < 4; ++i)
        r[i] = _mm_or_si128(r[i], _mm_and_si128(_mm_loadu_si128(p + i), m));
    }
    affine out;
    auto* q = reinterpret_cast<__m128i*>(&out);
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(q + i, r[i]);
    return out;
  }
};
using secp256k1_curve = curve<21>;  // b = 7

/// The base point G.
const affine& generator_g();
/// The tables of G and of the commitment generator H, built on first use.
const comb_table& comb_g();
const comb_table& comb_h(const ::secp256k1_context* ctx);

/// acc + x·P for the base P of `table`: `windows` is comb_windows for a full scalar and
/// comb_value_windows for a 64-bit value.
proj mul_add(const proj& acc, const comb_table& table, const scalar& x, int windows = comb_windows);

/// a·G + b·H.
proj mul_gh(const ::secp256k1_context* ctx, const scalar& a, const scalar& b,
            int b_windows = comb_windows);

}  // namespace secp256k1_legacy::detail
