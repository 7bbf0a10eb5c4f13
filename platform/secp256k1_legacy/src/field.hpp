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

// The reduction, sums and small multiples in assembly on x86-64 (the products are the shared
// limbs' own), in C++ elsewhere.
#if defined(__x86_64__) && !defined(VORN_FIELD_ASM)
#define VORN_FIELD_ASM 1
#endif
#if VORN_FIELD_ASM
// Adds t·c, for the t in rax (below 2^35) that lies above 2^256, to r0..r3; when that carries
// out, what is left is below 2^68, and one more c carries into r1 at most.
#define VORN_FIELD_FOLD   \
  "mulq %[c]\n\t"         \
  "addq %%rax, %[r0]\n\t" \
  "adcq %%rdx, %[r1]\n\t" \
  "adcq $0, %[r2]\n\t"    \
  "adcq $0, %[r3]\n\t"    \
  "sbbq %[t], %[t]\n\t"   \
  "andq %[c], %[t]\n\t"   \
  "addq %[t], %[r0]\n\t"  \
  "adcq $0, %[r1]\n\t"
#endif

namespace secp256k1_legacy::detail {

using vorn::limbs::add_carry;
using vorn::limbs::sub_borrow;

struct field {
  using limb = unsigned long long;  // the carry intrinsics' type
  limb v[4] = {0, 0, 0, 0};         // little-endian

  static constexpr limb c = vorn::curves::secp256k1::prime_complement;  // 2^256 - p
  // Arrays of limbs, for the memory operands of the assembly.
  using words4 = const limb (*)[4];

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

  // A carry out of a sum is worth c; adding it may carry once more, after which the value is
  // below c, so the second c lands in the low limb alone. A borrow out of a difference added
  // 2^256 = c; taking c away may borrow once more, after which the value is at least
  // 2^256 - c, so the second c borrows from the low two limbs at most. The carries become
  // masks, not branches.
  friend field operator+(const field& a, const field& b) {
    field r = a;
#if VORN_FIELD_ASM
    limb t;
    const limb fold = c;
    __asm__(
        "addq %[b0], %[r0]\n\t"
        "adcq %[b1], %[r1]\n\t"
        "adcq %[b2], %[r2]\n\t"
        "adcq %[b3], %[r3]\n\t"
        "sbbq %[t], %[t]\n\t"
        "andq %[c], %[t]\n\t"
        "addq %[t], %[r0]\n\t"
        "adcq $0, %[r1]\n\t"
        "adcq $0, %[r2]\n\t"
        "adcq $0, %[r3]\n\t"
        "sbbq %[t], %[t]\n\t"
        "andq %[c], %[t]\n\t"
        "addq %[t], %[r0]\n\t"
        :
        [r0] "+&r"(r.v[0]), [r1] "+&r"(r.v[1]), [r2] "+&r"(r.v[2]), [r3] "+&r"(r.v[3]), [t] "=&r"(t)
        : [b0] "rm"(b.v[0]), [b1] "rm"(b.v[1]), [b2] "rm"(b.v[2]), [b3] "rm"(b.v[3]), [c] "r"(fold)
        : "cc");
#else
    auto k = static_cast<unsigned char>(vorn::limbs::add(a.v, b.v, r.v));
    k = r.add_c(k);
    r.v[0] += c & (0 - static_cast<limb>(k));
#endif
    return r;
  }
  friend field operator-(const field& a, const field& b) {
    field r = a;
#if VORN_FIELD_ASM
    limb t;
    const limb fold = c;
    __asm__(
        "subq %[b0], %[r0]\n\t"
        "sbbq %[b1], %[r1]\n\t"
        "sbbq %[b2], %[r2]\n\t"
        "sbbq %[b3], %[r3]\n\t"
        "sbbq %[t], %[t]\n\t"
        "andq %[c], %[t]\n\t"
        "subq %[t], %[r0]\n\t"
        "sbbq $0, %[r1]\n\t"
        "sbbq $0, %[r2]\n\t"
        "sbbq $0, %[r3]\n\t"
        "sbbq %[t], %[t]\n\t"
        "andq %[c], %[t]\n\t"
        "subq %[t], %[r0]\n\t"
        "sbbq $0, %[r1]\n\t"
        :
        [r0] "+&r"(r.v[0]), [r1] "+&r"(r.v[1]), [r2] "+&r"(r.v[2]), [r3] "+&r"(r.v[3]), [t] "=&r"(t)
        : [b0] "rm"(b.v[0]), [b1] "rm"(b.v[1]), [b2] "rm"(b.v[2]), [b3] "rm"(b.v[3]), [c] "r"(fold)
        : "cc");
#else
    auto k = static_cast<unsigned char>(vorn::limbs::sub(a.v, b.v, r.v));
    k = r.sub_c(k);
    const unsigned char b2 = sub_borrow(0, r.v[0], c & (0 - static_cast<limb>(k)), &r.v[0]);
    sub_borrow(b2, r.v[1], 0, &r.v[1]);
#endif
    return r;
  }
  friend field operator-(const field& a) { return field{} - a; }

  friend field operator*(const field& a, const field& b) {
    limb w[9];
    vorn::limbs::mul_wide(a.v, b.v, w);
    w[8] = 0;
    return reduce(w);
  }
  /// a·b + c·d, with one reduction for both products: each complete addition below sums
  /// its products in pairs.
  friend field mul_sum(const field& a, const field& b, const field& c, const field& d) {
    limb w[9];
    vorn::limbs::mul_wide_sum(a.v, b.v, c.v, d.v, w);
    return reduce(w);
  }
  field square() const {
    limb w[9];
    vorn::limbs::square_wide(v, w);
    w[8] = 0;
    return reduce(w);
  }
  /// a·k for a small k (below 2^32).
  friend field mul_small(const field& a, uint32_t k) {
#if VORN_FIELD_ASM
    // The five words of a·k, then what lies above 2^256 (below 2^32) folded as in a product.
    field r;
    limb t;
    const limb fold = c, factor = k;
    __asm__(
        "movq 0(%[a]), %%rax\n\t"
        "mulq %[k]\n\t"
        "movq %%rax, %[r0]\n\t"
        "movq %%rdx, %[r1]\n\t"
        "movq 8(%[a]), %%rax\n\t"
        "mulq %[k]\n\t"
        "addq %%rax, %[r1]\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rdx, %[r2]\n\t"
        "movq 16(%[a]), %%rax\n\t"
        "mulq %[k]\n\t"
        "addq %%rax, %[r2]\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rdx, %[r3]\n\t"
        "movq 24(%[a]), %%rax\n\t"
        "mulq %[k]\n\t"
        "addq %%rax, %[r3]\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rdx, %%rax\n\t" VORN_FIELD_FOLD
        :
        [r0] "=&r"(r.v[0]), [r1] "=&r"(r.v[1]), [r2] "=&r"(r.v[2]), [r3] "=&r"(r.v[3]), [t] "=&r"(t)
        : [a] "r"(a.v), [k] "r"(factor), [c] "r"(fold), "m"(*words4(a.v))
        : "rax", "rdx", "cc");
    return r;
#else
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
#endif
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
    // When that carried, what is left is below 2^68, so one more c carries into the second
    // limb at most.
    cy = add_carry(0, v[0], c & (0 - static_cast<limb>(cy)), &v[0]);
    add_carry(cy, v[1], 0, &v[1]);
  }

#if VORN_FIELD_ASM
  // w[0..9) (w[8] at most 1) brought below 2^256: w[4..8) times c is added to w[0..4), what
  // lies above 2^256 then (below 2^35, with w[8]·2^512 = w[8]·c·2^256 joining it) is folded
  // once more, and a last carry, after which the value is below 2^68, once more again.
  static field asm_reduce(const limb* w) {
    static constexpr limb fold = c;
    field r;
    limb t;
    __asm__(
        "movq 32(%[w]), %%rax\n\t"
        "mulq %[c]\n\t"
        "addq 0(%[w]), %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[r0]\n\t"
        "movq %%rdx, %[t]\n\t"
        "movq 40(%[w]), %%rax\n\t"
        "mulq %[c]\n\t"
        "addq %[t], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq 8(%[w]), %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[r1]\n\t"
        "movq %%rdx, %[t]\n\t"
        "movq 48(%[w]), %%rax\n\t"
        "mulq %[c]\n\t"
        "addq %[t], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq 16(%[w]), %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[r2]\n\t"
        "movq %%rdx, %[t]\n\t"
        "movq 56(%[w]), %%rax\n\t"
        "mulq %[c]\n\t"
        "addq %[t], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq 24(%[w]), %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[r3]\n\t"
        "movq %%rdx, %[t]\n\t"
        "movq 64(%[w]), %%rax\n\t"
        "mulq %[c]\n\t"
        "addq %%rax, %[t]\n\t"
        "movq %[t], %%rax\n\t" VORN_FIELD_FOLD
        :
        [r0] "=&r"(r.v[0]), [r1] "=&r"(r.v[1]), [r2] "=&r"(r.v[2]), [r3] "=&r"(r.v[3]), [t] "=&r"(t)
        : [w] "r"(w), [c] "m"(fold), "m"(*reinterpret_cast<const limb(*)[9]>(w))
        : "rax", "rdx", "cc");
    return r;
  }
#endif

  // w[0..9), a product of two numbers below 2^256 or the sum of two such products (w[8] is
  // 0 or 1), brought below 2^256.
  static field reduce(const limb* w) {
#if VORN_FIELD_ASM
    return asm_reduce(w);
#else
    return reduce_wide(w, static_cast<unsigned char>(w[8]));
#endif
  }

  // The same in C++: w[0..8) + carry·2^512.
  static field reduce_wide(const limb* w, unsigned char carry) {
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

#undef VORN_FIELD_FOLD
