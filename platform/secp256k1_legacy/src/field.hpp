#pragma once
// Integers modulo the secp256k1 field prime p = 2^256 - 2^32 - 977, for points that hold
// secrets as well as public ones. Every operation runs in constant time: fixed loop bounds, no
// branch and no memory index that depends on a value.
//
// A value is any 256-bit number congruent to it modulo p (so 0 and p both stand for zero):
// sums and products only fold what lies above 2^256 back in, since 2^256 = c (mod p), and
// reduce fully only where the exact number is read (equality, parity, encoding).
#include <cstdint>

#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/limbs.hpp>
#include <vorn/core/secret.hpp>

#include "scalar.hpp"

namespace secp256k1_legacy::detail {

using vorn::limbs::add_carry;
using vorn::limbs::sub_borrow;

struct field {
  using limb = unsigned long long;  // the carry intrinsics' type
  limb v[4] = {0, 0, 0, 0};         // little-endian

  static constexpr limb c = vorn::curves::secp256k1::prime_complement;  // 2^256 - p

  static constexpr field from_u64(uint64_t x) {
    field f;
    f.v[0] = x;
    return f;
  }
  /// Reads 32 big-endian bytes; returns 1 when they encode a number below p, else 0.
  static uint64_t from_bytes(const unsigned char* b, field& out) {
    load_be(b, out.v);
    field n = out.normalized();
    const uint64_t below_p = 1 & zero_word_mask((n.v[0] ^ out.v[0]) | (n.v[1] ^ out.v[1]) |
                                                (n.v[2] ^ out.v[2]) | (n.v[3] ^ out.v[3]));
    n.clear();
    return below_p;
  }
  /// The 32 big-endian bytes of the number below p.
  void to_bytes(unsigned char* b) const {
    field n = normalized();
    store_be(n.v, b);
    n.clear();
  }

  /// Sets the value to zero in a way the optimiser keeps: for a secret that goes out of use.
  void clear() { vorn::secure_clear(v); }

  uint64_t is_odd() const { return normalized().v[0] & 1; }
  /// All ones when zero, else zero.
  uint64_t zero_mask() const {
    field n = normalized();
    return zero_word_mask(n.v[0] | n.v[1] | n.v[2] | n.v[3]);
  }
  /// All ones when equal, else zero.
  friend uint64_t equal_mask(const field& a, const field& b) { return (a - b).zero_mask(); }

  /// `a` where `mask` is all ones, `b` where it is zero.
  static field select(uint64_t mask, const field& a, const field& b) {
    field r;
    vorn::limbs::select(mask, a.v, b.v, r.v);
    return r;
  }

  friend field operator+(const field& a, const field& b) {
    field r;
    auto k = static_cast<unsigned char>(vorn::limbs::add(a.v, b.v, r.v));
    // A carry is worth c; adding it may carry once more, after which the value is small.
    k = r.add_c(k);
    r.add_c(k);
    return r;
  }
  friend field operator-(const field& a, const field& b) {
    field r;
    auto k = static_cast<unsigned char>(vorn::limbs::sub(a.v, b.v, r.v));
    // A borrow added 2^256 = c; take c away, which may borrow once more.
    k = r.sub_c(k);
    r.sub_c(k);
    return r;
  }
  friend field operator-(const field& a) { return field{} - a; }

  friend field operator*(const field& a, const field& b) {
    limb w[8];
    vorn::limbs::mul_wide(a.v, b.v, w);
    return reduce_wide(w);
  }
  /// a·b + c·d, with one reduction for both products: each complete addition below sums
  /// its products in pairs.
  friend field mul_sum(const field& a, const field& b, const field& c, const field& d) {
    limb w[8], u[8];
    vorn::limbs::mul_wide(a.v, b.v, w);
    vorn::limbs::mul_wide(c.v, d.v, u);
    unsigned char k = 0;
    for (int i = 0; i < 8; ++i) k = add_carry(k, w[i], u[i], &w[i]);
    return reduce_wide(w, k);
  }
  field square() const {
    limb w[8];
    square_wide(v, w);
    return reduce_wide(w);
  }

  /// a·k for a small k (below 2^32).
  friend field mul_small(const field& a, uint32_t k) {
    limb lo[4], hi[4];
    for (int i = 0; i < 4; ++i) {
      unsigned __int128 p = static_cast<unsigned __int128>(a.v[i]) * k;
      lo[i] = static_cast<limb>(p);
      hi[i] = static_cast<limb>(p >> 64);
    }
    field r;
    r.v[0] = lo[0];
    unsigned char cy = 0;
    for (int i = 1; i < 4; ++i) cy = add_carry(cy, lo[i], hi[i - 1], &r.v[i]);
    r.fold_top(hi[3] + cy);
    return r;
  }

  /// a^(p-2), the inverse of a non-zero a (zero for zero), by a fixed addition chain.
  field inverse() const {
    // p - 2 is 223 ones, a zero, 22 ones, then the bits 0000101101.
    field x1 = *this, x2, x22;
    field t = ones_223_0_22(x1, x2, x22);
    t = t.pow2(5) * x1;
    t = t.pow2(3) * x2;
    return t.pow2(2) * x1;
  }

  /// Sets `root` to a^((p+1)/4), a square root of a when a has one, since p = 3 (mod 4);
  /// returns all ones when it is one (root² = a), else zero. A fixed addition chain.
  uint64_t sqrt(field& root) const {
    // (p + 1)/4 is 223 ones, a zero, 22 ones, then the bits 00001100.
    field x1 = *this, x2, x22;
    field t = ones_223_0_22(x1, x2, x22);
    t = t.pow2(6) * x2;
    root = t.pow2(2);
    return equal_mask(root.square(), *this);
  }

 private:
  static uint64_t zero_word_mask(uint64_t o) { return ((o | (0 - o)) >> 63) - 1; }

  // Adds k·c (k is 0 or 1); returns the carry out of 2^256.
  unsigned char add_c(unsigned char k) {
    unsigned char cy = add_carry(0, v[0], c & (0 - static_cast<limb>(k)), &v[0]);
    for (int i = 1; i < 4; ++i) cy = add_carry(cy, v[i], 0, &v[i]);
    return cy;
  }
  // Takes away k·c (k is 0 or 1); returns the borrow.
  unsigned char sub_c(unsigned char k) {
    unsigned char b = sub_borrow(0, v[0], c & (0 - static_cast<limb>(k)), &v[0]);
    for (int i = 1; i < 4; ++i) b = sub_borrow(b, v[i], 0, &v[i]);
    return b;
  }

  // The number below p.
  field normalized() const {
    // v >= p exactly when v + c carries out of 2^256; then v - p is that sum's low part.
    field t = *this;
    limb keep = 0 - static_cast<limb>(t.add_c(1));
    return select(keep, t, *this);
  }

  // x1 to the power whose 246 bits are 223 ones, a zero and 22 ones, with which the inverse
  // and the square root both begin; x2 and x22 receive x1^3 and x1^(2^22 - 1) on the way.
  static field ones_223_0_22(const field& x1, field& x2, field& x22) {
    x2 = x1.square() * x1;
    field x3 = x2.square() * x1;
    field x6 = x3.pow2(3) * x3;
    field x9 = x6.pow2(3) * x3;
    field x11 = x9.pow2(2) * x2;
    x22 = x11.pow2(11) * x11;
    field x44 = x22.pow2(22) * x22;
    field x88 = x44.pow2(44) * x44;
    field x176 = x88.pow2(88) * x88;
    field x220 = x176.pow2(44) * x44;
    field x223 = x220.pow2(3) * x3;
    return x223.pow2(23) * x22;
  }

  field pow2(int n) const {
    field r = *this;
    for (int i = 0; i < n; ++i) r = r.square();
    return r;
  }

  // Adds top·2^256 = top·c for top below 2^35.
  void fold_top(limb top) {
    unsigned __int128 p = static_cast<unsigned __int128>(top) * c;
    unsigned char cy = add_carry(0, v[0], static_cast<limb>(p), &v[0]);
    cy = add_carry(cy, v[1], static_cast<limb>(p >> 64), &v[1]);
    cy = add_carry(cy, v[2], 0, &v[2]);
    cy = add_carry(cy, v[3], 0, &v[3]);
    // When that carried, what is left is below 2^68, so one more c cannot carry.
    add_c(cy);
  }

  // w[0..8) = a·a: the six cross products once, doubled, then the four squares.
  static void square_wide(const limb* a, limb* w) {
    limb x[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      unsigned char cy = 0;
      for (int j = i + 1; j < 4; ++j) {
        unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * a[j];
        unsigned char low = add_carry(0, x[i + j], static_cast<limb>(p), &x[i + j]);
        // A product's high word is at most 2^64 - 2, so adding the carry cannot overflow.
        cy = add_carry(cy, x[i + j + 1], static_cast<limb>(p >> 64) + low, &x[i + j + 1]);
      }
      for (int j = i + 5; j < 8; ++j) cy = add_carry(cy, x[j], 0, &x[j]);
    }
    for (int i = 7; i > 0; --i) x[i] = (x[i] << 1) | (x[i - 1] >> 63);
    x[0] <<= 1;
    unsigned char cy = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * a[i];
      cy = add_carry(cy, x[2 * i], static_cast<limb>(p), &w[2 * i]);
      cy = add_carry(cy, x[2 * i + 1], static_cast<limb>(p >> 64), &w[2 * i + 1]);
    }
  }

  // w[0..8) + carry·2^512, a product of two numbers below 2^256 or the sum of two such
  // products, brought below 2^256.
  static field reduce_wide(const limb* w, unsigned char carry = 0) {
    limb lo[4], hi[4];
    for (int i = 0; i < 4; ++i) {
      unsigned __int128 p = static_cast<unsigned __int128>(w[i + 4]) * c;
      lo[i] = static_cast<limb>(p);
      hi[i] = static_cast<limb>(p >> 64);
    }
    field r;
    unsigned char cy = 0;
    for (int i = 0; i < 4; ++i) cy = add_carry(cy, w[i], lo[i], &r.v[i]);
    limb top = cy;
    cy = 0;
    for (int i = 1; i < 4; ++i) cy = add_carry(cy, r.v[i], hi[i - 1], &r.v[i]);
    // 2^512 = c·2^256 (mod p), so the sum's carry adds c to what lies above 2^256.
    top += hi[3] + cy + (c & (0 - static_cast<limb>(carry)));  // below 2^35
    r.fold_top(top);
    return r;
  }
};

}  // namespace secp256k1_legacy::detail
