#pragma once
// Integers modulo the secp256k1 group order n, for blinding factors, nonces and ring values,
// and the 64-bit arithmetic of a secret amount. The current library's public API offers
// scalar arithmetic only for non-zero secret keys, while blind sums and digit blinds may
// legitimately be zero, so the arithmetic lives here. Everything runs in constant time (fixed
// loop bounds, no branch and no memory index that depends on a value) except what says it is
// for public values.
#include <cstdint>
#include <cstring>

#include <vorn/core/curves/secp256k1.hpp>
#include <vorn/core/limbs.hpp>
#include <vorn/core/secret.hpp>

namespace secp256k1_legacy::detail {

// 256-bit numbers as four little-endian 64-bit limbs, shared with the field arithmetic and
// the seed arithmetic of the keys.
using vorn::limbs::load_be;
using vorn::limbs::store_be;

/// 1 when a < b, else 0.
inline uint64_t less_than(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) - b) >> 64) & 1;
}
/// All ones when a == b, else zero.
inline uint64_t equal_mask_u64(uint64_t a, uint64_t b) {
  uint64_t d = a ^ b;
  return ((d | (0 - d)) >> 63) - 1;
}
/// `a` when `mask` is all ones, `b` when it is zero.
inline uint64_t select_u64(uint64_t mask, uint64_t a, uint64_t b) {
  return (a & mask) | (b & ~mask);
}

/// The number of significant bits of x (0 for 0), without a branch or a bit-scan instruction.
inline uint64_t bit_length(uint64_t x) {
  uint64_t n = 0;
  for (int s = 32; s > 0; s >>= 1) {
    uint64_t y = x >> s;
    uint64_t nonzero = 0 - ((y | (0 - y)) >> 63);
    n |= static_cast<uint64_t>(s) & nonzero;
    x = select_u64(nonzero, y, x);
  }
  return n + x;  // x is now 0 or 1
}

/// 10^e for e = 0..19.
constexpr uint64_t pow10(int e) {
  uint64_t r = 1;
  for (int i = 0; i < e; ++i) r *= 10;
  return r;
}

/// q = x / 10^e and r = x mod 10^e for e = 0..18, by a multiplication with the reciprocal
/// floor((2^64 - 1) / 10^e): the hardware divider's time depends on its operands. The
/// product's high word is the quotient or one less, which a masked step corrects.
inline void divide_pow10(uint64_t x, int e, uint64_t& q, uint64_t& r) {
  static constexpr auto reciprocals = [] {
    struct table {
      uint64_t d[19], m[19];
    } t{};
    for (int i = 0; i < 19; ++i) {
      t.d[i] = pow10(i);
      t.m[i] = ~uint64_t{0} / t.d[i];
    }
    return t;
  }();
  const uint64_t d = reciprocals.d[e];
  q = static_cast<uint64_t>((static_cast<unsigned __int128>(x) * reciprocals.m[e]) >> 64);
  r = x - q * d;
  uint64_t short_by_one = 0 - (less_than(r, d) ^ 1);
  q += 1 & short_by_one;
  r -= d & short_by_one;
}

struct scalar {
  uint64_t v[4] = {0, 0, 0, 0};  // little-endian 64-bit limbs, always below n

  static constexpr const vorn::limbs::u256& n = vorn::curves::secp256k1::order;
  // 2^256 - n, which folds the high half of a product back into the low half (three limbs).
  static constexpr const vorn::limbs::u256& c = vorn::curves::secp256k1::order_complement;

  static scalar from_u64(uint64_t x) {
    scalar r;
    r.v[0] = x;
    return r;
  }

  /// Reads 32 big-endian bytes; false (and zero) when the number is not below n.
  static bool from_bytes(const unsigned char* b, scalar& out) {
    uint64_t x[4];
    load_be(b, x);
    uint64_t t[4];
    uint64_t borrow = sub_n(x, t);
    uint64_t ok = 0 - borrow;  // all ones when x < n
    for (int i = 0; i < 4; ++i) out.v[i] = x[i] & ok;
    vorn::secure_clear(x);  // the number as limbs, which may be a secret's
    vorn::secure_clear(t);
    return borrow != 0;
  }

  /// Reads 32 big-endian bytes reduced modulo n (any 256-bit number is below 2n); it branches
  /// on the reduction, so it is for public values only.
  static scalar from_bytes_mod(const unsigned char* b) {
    scalar r;
    if (!from_bytes(b, r)) {
      uint64_t x[4];
      load_be(b, x);
      sub_n(x, r.v);
    }
    return r;
  }

  void to_bytes(unsigned char* b) const { store_be(v, b); }
  /// Sets the value to zero in a way the optimiser keeps: for a secret that goes out of use.
  void clear() { vorn::secure_clear(v); }

  bool is_zero() const { return (v[0] | v[1] | v[2] | v[3]) == 0; }
  /// All ones when zero, else zero; for branch-free selection.
  uint64_t zero_mask() const {
    uint64_t o = v[0] | v[1] | v[2] | v[3];
    return ((o | (0 - o)) >> 63) - 1;
  }
  friend bool operator==(const scalar& a, const scalar& b) {
    return ((a.v[0] ^ b.v[0]) | (a.v[1] ^ b.v[1]) | (a.v[2] ^ b.v[2]) | (a.v[3] ^ b.v[3])) == 0;
  }

  friend scalar operator+(const scalar& a, const scalar& b) {
    uint64_t s[4];
    uint64_t carry = vorn::limbs::add(a.v, b.v, s);
    uint64_t t[4];
    uint64_t borrow = sub_n(s, t);
    // Subtract n when the sum overflowed 2^256 or is at least n.
    uint64_t take_t = 0 - (carry | (borrow ^ 1));
    scalar r;
    vorn::limbs::select(take_t, t, s, r.v);
    return r;
  }

  friend scalar operator-(const scalar& a) {
    uint64_t keep = ~a.zero_mask();
    scalar r;
    vorn::limbs::sub(n.data(), a.v, r.v);
    for (int i = 0; i < 4; ++i) r.v[i] &= keep;
    return r;
  }

  friend scalar operator-(const scalar& a, const scalar& b) { return a + (-b); }

  friend scalar operator*(const scalar& a, const scalar& b) {
    uint64_t p[8];
    vorn::limbs::mul_wide(a.v, b.v, p);
    // hi * 2^256 + lo = hi * c + lo (mod n); four folds bring the value below 2^256.
    uint64_t r1[8], r2[8], r3[8], r4[8];
    fold(p, p + 4, 4, r1);    // < 2^386
    fold(r1, r1 + 4, 3, r2);  // < 2^260
    fold(r2, r2 + 4, 1, r3);  // < 2^256 + 2^133
    fold(r3, r3 + 4, 1, r4);  // < 2^256
    uint64_t t[4];
    uint64_t borrow = sub_n(r4, t);
    uint64_t take_t = 0 - (borrow ^ 1);
    scalar r;
    vorn::limbs::select(take_t, t, r4, r.v);
    return r;
  }

  /// The inverse of a non-zero value (zero for zero), by Fermat's little theorem: its time
  /// depends on nothing but the fixed exponent.
  scalar inverse() const {
    // n - 2
    const uint64_t e[4] = {n[0] - 2, n[1], n[2], n[3]};
    scalar result = from_u64(1), base = *this;
    for (int i = 0; i < 256; ++i) {
      scalar prod = result * base;
      uint64_t bit = 0 - ((e[i / 64] >> (i % 64)) & 1);
      for (int k = 0; k < 4; ++k) result.v[k] = (prod.v[k] & bit) | (result.v[k] & ~bit);
      base = base * base;
    }
    return result;
  }

  /// `a` when `cond` is 1, `b` when it is 0, without a branch.
  static scalar select(uint64_t cond, const scalar& a, const scalar& b) {
    scalar r;
    vorn::limbs::select(0 - cond, a.v, b.v, r.v);
    return r;
  }

 private:
  // t = x - n; returns the borrow (1 when x < n).
  static uint64_t sub_n(const uint64_t* x, uint64_t* t) { return vorn::limbs::sub(x, n.data(), t); }

  // out[0..8) = lo[0..4) + hi[0..k) * c
  static void fold(const uint64_t* lo, const uint64_t* hi, int k, uint64_t* out) {
    for (int i = 0; i < 8; ++i) out[i] = i < 4 ? lo[i] : 0;
    for (int i = 0; i < k; ++i) {
      unsigned __int128 carry = 0;
      for (int j = 0; j < 3; ++j) {
        unsigned __int128 t = static_cast<unsigned __int128>(hi[i]) * c[j] + out[i + j] + carry;
        out[i + j] = static_cast<uint64_t>(t);
        carry = t >> 64;
      }
      for (int j = i + 3; j < 8; ++j) {
        unsigned __int128 t = static_cast<unsigned __int128>(out[j]) + carry;
        out[j] = static_cast<uint64_t>(t);
        carry = t >> 64;
      }
    }
  }
};

}  // namespace secp256k1_legacy::detail
