#pragma once
// 256-bit numbers as four 64-bit limbs, the least significant first: the carry chains that the
// curve code's field, scalar and seed arithmetic all build on. Nothing here branches on or
// indexes by a value, so secrets may pass through every function.
#include <array>
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

namespace vorn::limbs {

/// A 256-bit number, least significant limb first.
using u256 = std::array<uint64_t, 4>;

/// out = a + b + carry_in; returns the carry out (0 or 1). For limbs of the intrinsic's own
/// type the intrinsic writes them in place; through a copy the carry chains lose a tenth of
/// their speed, so the field arithmetic keeps that type.
inline unsigned char add_carry(unsigned char carry_in, unsigned long long a, unsigned long long b,
                               unsigned long long* out) {
  return _addcarry_u64(carry_in, a, b, out);
}
/// The same for `unsigned long` limbs.
inline unsigned char add_carry(unsigned char carry_in, unsigned long a, unsigned long b,
                               unsigned long* out) {
  unsigned long long r;
  const unsigned char carry = _addcarry_u64(carry_in, a, b, &r);
  *out = r;
  return carry;
}
/// out = a - b - borrow_in; returns the borrow out (0 or 1).
inline unsigned char sub_borrow(unsigned char borrow_in, unsigned long long a, unsigned long long b,
                                unsigned long long* out) {
  return _subborrow_u64(borrow_in, a, b, out);
}
/// The same for `unsigned long` limbs.
inline unsigned char sub_borrow(unsigned char borrow_in, unsigned long a, unsigned long b,
                                unsigned long* out) {
  unsigned long long r;
  const unsigned char borrow = _subborrow_u64(borrow_in, a, b, &r);
  *out = r;
  return borrow;
}

// The functions below take limbs of either 64-bit type: uint64_t or the intrinsics' own.

/// s = a + b; returns the carry out of 2^256. `s` may be `a` or `b`.
template <typename W>
inline uint64_t add(const W* a, const W* b, W* s) {
  unsigned char k = 0;
  for (int i = 0; i < 4; ++i) k = add_carry(k, a[i], b[i], &s[i]);
  return k;
}
/// d = a - b modulo 2^256; returns the borrow (1 when a < b). `d` may be `a` or `b`.
template <typename W>
inline uint64_t sub(const W* a, const W* b, W* d) {
  unsigned char k = 0;
  for (int i = 0; i < 4; ++i) k = sub_borrow(k, a[i], b[i], &d[i]);
  return k;
}
/// r = a where `mask` is all ones, b where it is zero.
template <typename W>
inline void select(std::type_identity_t<W> mask, const W* a, const W* b, W* r) {
  for (int i = 0; i < 4; ++i) r[i] = (a[i] & mask) | (b[i] & ~mask);
}

// The products in x86-64 assembly, unless VORN_PORTABLE_ARITHMETIC asks for the C++ forms
// that serve other machines; the sanitizer build asks for them, so that both forms are tested.
#if defined(__x86_64__) && !defined(VORN_PORTABLE_ARITHMETIC)
#define VORN_LIMBS_ASM 1
#else
#define VORN_LIMBS_ASM 0
#endif

#if VORN_LIMBS_ASM
namespace detail {

// The products in x86-64 assembly: GCC's code for the carry chains below spends about half
// again as many instructions, most of them moving values around `mul`, whose operands and
// results sit in fixed registers. Product scanning: the terms of each column of w are summed
// into three rotating registers, with no branch and no memory access that depends on a value,
// so secrets may pass.
// clang-format off
// Adds the product of limbs A[i] and B[j] (byte offsets) into the column (LO, MID, HI).
#define VORN_LIMBS_MAC(A, i, B, j, LO, MID, HI) \
  "movq " #i "(%[" #A "]), %%rax\n\t"          \
  "mulq " #j "(%[" #B "])\n\t"                 \
  "addq %%rax, %[" #LO "]\n\t"                 \
  "adcq %%rdx, %[" #MID "]\n\t"                \
  "adcq $0, %[" #HI "]\n\t"
// The terms of a·b, of a·b + c·d, and of a·a for i <= j, a cross term twice.
#define VORN_LIMBS_AB(i, j, LO, MID, HI) VORN_LIMBS_MAC(a, i, b, j, LO, MID, HI)
#define VORN_LIMBS_AB_CD(i, j, LO, MID, HI) \
  VORN_LIMBS_MAC(a, i, b, j, LO, MID, HI) VORN_LIMBS_MAC(c, i, d, j, LO, MID, HI)
#define VORN_LIMBS_AA(i, j, LO, MID, HI) VORN_LIMBS_MAC(a, i, a, j, LO, MID, HI)
#define VORN_LIMBS_AA2(i, j, LO, MID, HI) \
  VORN_LIMBS_MAC(a, i, a, j, LO, MID, HI)   \
  "addq %%rax, %[" #LO "]\n\t"              \
  "adcq %%rdx, %[" #MID "]\n\t"             \
  "adcq $0, %[" #HI "]\n\t"
// Stores the finished column LO as word k of w (byte offset) and clears LO, which becomes
// the next column's high register.
#define VORN_LIMBS_COLUMN(LO, k) "movq %[" #LO "], " #k "(%[w])\n\t" "xorl %k[" #LO "], %k[" #LO "]\n\t"
// Every column of a product of four limbs by four, each term by T: words 0 to 7 of w, then
// the carry out of 2^512 left in x2.
#define VORN_LIMBS_PRODUCT(T)                                                                \
  "xorl %k[x0], %k[x0]\n\t" "xorl %k[x1], %k[x1]\n\t" "xorl %k[x2], %k[x2]\n\t"             \
  T(0, 0, x0, x1, x2) VORN_LIMBS_COLUMN(x0, 0)                                              \
  T(0, 8, x1, x2, x0) T(8, 0, x1, x2, x0) VORN_LIMBS_COLUMN(x1, 8)                          \
  T(0, 16, x2, x0, x1) T(8, 8, x2, x0, x1) T(16, 0, x2, x0, x1) VORN_LIMBS_COLUMN(x2, 16)   \
  T(0, 24, x0, x1, x2) T(8, 16, x0, x1, x2) T(16, 8, x0, x1, x2) T(24, 0, x0, x1, x2)       \
  VORN_LIMBS_COLUMN(x0, 24)                                                                 \
  T(8, 24, x1, x2, x0) T(16, 16, x1, x2, x0) T(24, 8, x1, x2, x0) VORN_LIMBS_COLUMN(x1, 32) \
  T(16, 24, x2, x0, x1) T(24, 16, x2, x0, x1) VORN_LIMBS_COLUMN(x2, 40)                     \
  T(24, 24, x0, x1, x2) "movq %[x0], 48(%[w])\n\t" "movq %[x1], 56(%[w])\n\t"
// The columns of a square: each cross term once, added twice.
#define VORN_LIMBS_SQUARE                                                                    \
  "xorl %k[x0], %k[x0]\n\t" "xorl %k[x1], %k[x1]\n\t" "xorl %k[x2], %k[x2]\n\t"             \
  VORN_LIMBS_AA(0, 0, x0, x1, x2) VORN_LIMBS_COLUMN(x0, 0)                                  \
  VORN_LIMBS_AA2(0, 8, x1, x2, x0) VORN_LIMBS_COLUMN(x1, 8)                                 \
  VORN_LIMBS_AA2(0, 16, x2, x0, x1) VORN_LIMBS_AA(8, 8, x2, x0, x1) VORN_LIMBS_COLUMN(x2, 16) \
  VORN_LIMBS_AA2(0, 24, x0, x1, x2) VORN_LIMBS_AA2(8, 16, x0, x1, x2) VORN_LIMBS_COLUMN(x0, 24) \
  VORN_LIMBS_AA2(8, 24, x1, x2, x0) VORN_LIMBS_AA(16, 16, x1, x2, x0) VORN_LIMBS_COLUMN(x1, 32) \
  VORN_LIMBS_AA2(16, 24, x2, x0, x1) VORN_LIMBS_COLUMN(x2, 40)                                \
  VORN_LIMBS_AA(24, 24, x0, x1, x2) "movq %[x0], 48(%[w])\n\t" "movq %[x1], 56(%[w])\n\t"
// clang-format on
// The operands: the columns' registers, w in memory, the limbs read.
#define VORN_LIMBS_OUTPUTS(WORDS) \
  [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), "=m"(*reinterpret_cast<uint64_t(*)[WORDS]>(w))
#define VORN_LIMBS_READS(X) "m"(*reinterpret_cast<const uint64_t(*)[4]>(X))

// w[0..8) = a·b.
inline void product(const uint64_t* a, const uint64_t* b, uint64_t* w) {
  uint64_t x0, x1, x2;
  __asm__(VORN_LIMBS_PRODUCT(VORN_LIMBS_AB)
          : VORN_LIMBS_OUTPUTS(8)
          : [a] "r"(a), [b] "r"(b), [w] "r"(w), VORN_LIMBS_READS(a), VORN_LIMBS_READS(b)
          : "rax", "rdx", "cc");
}

// w[0..9) = a·b + c·d, both products summed in the same columns; w[8] is the carry out of
// 2^512, 0 or 1.
inline void product_sum(const uint64_t* a, const uint64_t* b, const uint64_t* c, const uint64_t* d,
                        uint64_t* w) {
  uint64_t x0, x1, x2;
  __asm__(VORN_LIMBS_PRODUCT(VORN_LIMBS_AB_CD) "movq %[x2], 64(%[w])\n\t"
          : VORN_LIMBS_OUTPUTS(9)
          : [a] "r"(a), [b] "r"(b), [c] "r"(c), [d] "r"(d), [w] "r"(w), VORN_LIMBS_READS(a),
            VORN_LIMBS_READS(b), VORN_LIMBS_READS(c), VORN_LIMBS_READS(d)
          : "rax", "rdx", "cc");
}

// w[0..8) = a·a.
inline void square(const uint64_t* a, uint64_t* w) {
  uint64_t x0, x1, x2;
  __asm__(VORN_LIMBS_SQUARE
          : VORN_LIMBS_OUTPUTS(8)
          : [a] "r"(a), [w] "r"(w), VORN_LIMBS_READS(a)
          : "rax", "rdx", "cc");
}

#undef VORN_LIMBS_MAC
#undef VORN_LIMBS_AB
#undef VORN_LIMBS_AB_CD
#undef VORN_LIMBS_AA
#undef VORN_LIMBS_AA2
#undef VORN_LIMBS_COLUMN
#undef VORN_LIMBS_PRODUCT
#undef VORN_LIMBS_SQUARE
#undef VORN_LIMBS_OUTPUTS
#undef VORN_LIMBS_READS

}  // namespace detail
#endif

/// w[0..8) = a·b. In assembly on x86-64; elsewhere row by row, each row a[i]·b formed as five
/// words, then added in.
template <typename W>
inline void mul_wide(const W* a, const W* b, W* w) {
#if VORN_LIMBS_ASM
  static_assert(sizeof(W) == 8);
  detail::product(reinterpret_cast<const uint64_t*>(a), reinterpret_cast<const uint64_t*>(b),
                  reinterpret_cast<uint64_t*>(w));
#else
  for (int i = 0; i < 8; ++i) w[i] = 0;
  for (int i = 0; i < 4; ++i) {
    W lo[4], hi[4];
    for (int j = 0; j < 4; ++j) {
      const unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * b[j];
      lo[j] = static_cast<W>(p);
      hi[j] = static_cast<W>(p >> 64);
    }
    W row[5];
    row[0] = lo[0];
    unsigned char cy = 0;
    for (int j = 1; j < 4; ++j) cy = add_carry(cy, lo[j], hi[j - 1], &row[j]);
    row[4] = hi[3] + cy;  // a high word is at most 2^64 - 2
    cy = 0;
    for (int j = 0; j < 5; ++j) cy = add_carry(cy, w[i + j], row[j], &w[i + j]);
  }
#endif
}

/// w[0..8) = a·a, with each cross product formed once.
template <typename W>
inline void square_wide(const W* a, W* w) {
#if VORN_LIMBS_ASM
  static_assert(sizeof(W) == 8);
  detail::square(reinterpret_cast<const uint64_t*>(a), reinterpret_cast<uint64_t*>(w));
#else
  // The six cross products once, doubled, then the four squares.
  W x[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    unsigned char cy = 0;
    for (int j = i + 1; j < 4; ++j) {
      const unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * a[j];
      const unsigned char low = add_carry(0, x[i + j], static_cast<W>(p), &x[i + j]);
      // A product's high word is at most 2^64 - 2, so adding the carry cannot overflow.
      cy = add_carry(cy, x[i + j + 1], static_cast<W>(p >> 64) + low, &x[i + j + 1]);
    }
    for (int j = i + 5; j < 8; ++j) cy = add_carry(cy, x[j], 0, &x[j]);
  }
  for (int i = 7; i > 0; --i) x[i] = (x[i] << 1) | (x[i - 1] >> 63);
  x[0] <<= 1;
  unsigned char cy = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a[i]) * a[i];
    cy = add_carry(cy, x[2 * i], static_cast<W>(p), &w[2 * i]);
    cy = add_carry(cy, x[2 * i + 1], static_cast<W>(p >> 64), &w[2 * i + 1]);
  }
#endif
}

/// w[0..9) = a·b + c·d: w[8] is the carry out of 2^512, 0 or 1.
template <typename W>
inline void mul_wide_sum(const W* a, const W* b, const W* c, const W* d, W* w) {
#if VORN_LIMBS_ASM
  static_assert(sizeof(W) == 8);
  detail::product_sum(reinterpret_cast<const uint64_t*>(a), reinterpret_cast<const uint64_t*>(b),
                      reinterpret_cast<const uint64_t*>(c), reinterpret_cast<const uint64_t*>(d),
                      reinterpret_cast<uint64_t*>(w));
#else
  W u[8];
  mul_wide(a, b, w);
  mul_wide(c, d, u);
  unsigned char k = 0;
  for (int i = 0; i < 8; ++i) k = add_carry(k, w[i], u[i], &w[i]);
  w[8] = k;
#endif
}

/// Reads 32 big-endian bytes.
template <typename W>
inline void load_be(const unsigned char* b, W* x) {
  for (int i = 0; i < 4; ++i) {
    W limb = 0;
    for (int k = 0; k < 8; ++k) limb = (limb << 8) | b[(3 - i) * 8 + k];
    x[i] = limb;
  }
}
/// Writes 32 big-endian bytes.
template <typename W>
inline void store_be(const W* x, unsigned char* b) {
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 8; ++k)
      b[(3 - i) * 8 + k] = static_cast<unsigned char>(x[i] >> (56 - 8 * k));
}

/// The 32 big-endian bytes of `x`, at compile time (for constants).
constexpr std::array<unsigned char, 32> to_bytes(const u256& x) {
  std::array<unsigned char, 32> b{};
  for (int i = 0; i < 32; ++i) b[i] = static_cast<unsigned char>(x[3 - i / 8] >> (8 * (7 - i % 8)));
  return b;
}
/// 2^256 - x, at compile time.
constexpr u256 complement(const u256& x) {
  u256 r{};
  unsigned __int128 borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(0) - x[i] - borrow;
    r[i] = static_cast<uint64_t>(d);
    borrow = (d >> 64) & 1;
  }
  return r;
}
/// x / 2, at compile time.
constexpr u256 half(const u256& x) {
  u256 r{};
  for (int i = 0; i < 4; ++i) r[i] = (x[i] >> 1) | (i < 3 ? x[i + 1] << 63 : 0);
  return r;
}

}  // namespace vorn::limbs
