// The P-256 arithmetic behind the R1 keys. OpenSSL's generic calls do the same work more
// slowly: building the group from the curve's name costs as much as a signature, its
// inversion a third of a scalar multiplication, and its square root, a generic
// exponentiation, most of a recovery's excess over a verification.
#include "p256_arith.hpp"

#include <cstdint>
#include <type_traits>

#include <openssl/obj_mac.h>

#include <vorn/core/curves/p256.hpp>
#include <vorn/core/limbs.hpp>
#include <vorn/crypto/openssl_handles.hpp>

namespace vorn::crypto::r1::detail {

namespace {

// Thrown by the initialiser of a lazy static that OpenSSL could not build: a static whose
// initialisation exits by an exception is initialised again on the next call, so a failure
// under memory pressure is not kept.
struct not_built {};

/// A 256-bit number on four limbs, the least significant first.
class u256 {
 public:
  /// `b` has at most 256 bits, so the conversion cannot fail.
  explicit u256(const BIGNUM* b) {
    unsigned char le[32];
    BN_bn2lebinpad(b, le, sizeof(le));
    for (int i = 0; i < 4; ++i) {
      w[i] = 0;
      for (int j = 7; j >= 0; --j) w[i] = (w[i] << 8) | le[8 * i + j];
    }
  }
  explicit u256(uint64_t v) : w{v, 0, 0, 0} {}

  bool to_bn(BIGNUM* b) const {
    unsigned char le[32];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 8; ++j) le[8 * i + j] = static_cast<unsigned char>(w[i] >> (8 * j));
    return BN_lebin2bn(le, sizeof(le), b) != nullptr;
  }
  bool is_one() const { return w[0] == 1 && (w[1] | w[2] | w[3]) == 0; }
  bool is_even() const { return (w[0] & 1) == 0; }
  bool operator>=(const u256& o) const {
    for (int i = 3; i >= 0; --i)
      if (w[i] != o.w[i]) return w[i] > o.w[i];
    return true;
  }
  /// this += o; returns the carry out of the top limb.
  uint64_t add(const u256& o) { return vorn::limbs::add(w, o.w, w); }
  /// this -= o, modulo 2^256.
  void sub(const u256& o) { vorn::limbs::sub(w, o.w, w); }
  /// this = (carry·2^256 + this) / 2.
  void shr1(uint64_t carry) {
    for (int i = 0; i < 3; ++i) w[i] = (w[i] >> 1) | (w[i + 1] << 63);
    w[3] = (w[3] >> 1) | (carry << 63);
  }

  uint64_t w[4];
};

// The field of P-256 on the project's limbs, in Montgomery form (x·2^256 mod p), for the
// square root of a decompression: a fixed chain of 260 products, each of them less than half
// of what OpenSSL's generic exponentiation spends on one. Variable time: the values are public
// (a signature's r).
namespace fp {

using limbs = vorn::limbs::u256;
using u128 = unsigned __int128;

constexpr const limbs& p = vorn::curves::p256::prime;
// The curve's b, checked against OpenSSL's group by the tests of decompression.
constexpr limbs b = {0x3BCE3C3E27D2604Bull, 0x651D06B0CC53B0F6ull, 0xB3EBBD55769886BCull,
                     0x5AC635D8AA3A93E7ull};

constexpr bool below_p(const limbs& x) {
  for (int i = 3; i >= 0; --i)
    if (x[i] != p[i]) return x[i] < p[i];
  return false;
}

// a - b modulo 2^256; `borrow` receives whether it wrapped.
constexpr limbs difference(const limbs& a, const limbs& b, bool& borrow) {
  limbs r{};
  u128 k = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 d = static_cast<u128>(a[i]) - b[i] - k;
    r[i] = static_cast<uint64_t>(d);
    k = (d >> 64) & 1;
  }
  borrow = k != 0;
  return r;
}

// x - p for x at least p, given x's carry above 2^256.
constexpr limbs minus_p(const limbs& x) {
  bool borrow = false;
  return difference(x, p, borrow);
}

// (a + b) mod p for a, b below p.
constexpr limbs add(const limbs& a, const limbs& b) {
  limbs r{};
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 t = static_cast<u128>(a[i]) + b[i] + carry;
    r[i] = static_cast<uint64_t>(t);
    carry = t >> 64;
  }
  return carry || !below_p(r) ? minus_p(r) : r;
}

// (a - b) mod p for a, b below p.
constexpr limbs sub(const limbs& a, const limbs& b) {
  bool borrow = false;
  limbs r = difference(a, b, borrow);
  if (!borrow) return r;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 t = static_cast<u128>(r[i]) + p[i] + carry;
    r[i] = static_cast<uint64_t>(t);
    carry = t >> 64;
  }
  return r;
}

// p's second and fourth words, as memory operands.
inline constexpr uint64_t p_word1 = p[1], p_word3 = p[3];

// w·2^-256 mod p for w = w[0..8) below p·2^256: a multiple of p clears each low word in turn
// (Montgomery's reduction). -p^-1 = 1 (mod 2^64), since p = -1 (mod 2^64), so that multiple
// is the low word m itself; p's low word is 2^64 - 1, so the word m clears carries m into the
// next one, and its third word is zero: m·p adds m·p[1] + m at word 1 and m·p[3] at word 3.
constexpr limbs reduce(uint64_t* w) {
  uint64_t top = 0;
  if (std::is_constant_evaluated()) {
    for (int i = 0; i < 4; ++i) {
      const uint64_t m = w[i];
      u128 c = m;
      c += static_cast<u128>(m) * p[1] + w[i + 1];
      w[i + 1] = static_cast<uint64_t>(c);
      c >>= 64;
      c += w[i + 2];
      w[i + 2] = static_cast<uint64_t>(c);
      c >>= 64;
      c += static_cast<u128>(m) * p[3] + w[i + 3];
      w[i + 3] = static_cast<uint64_t>(c);
      c >>= 64;
      for (int j = i + 4; j < 8; ++j) {
        c += w[j];
        w[j] = static_cast<uint64_t>(c);
        c >>= 64;
      }
      top += static_cast<uint64_t>(c);
    }
  } else {
    // The same in x86-64 assembly, the eight words and the carry above them in registers:
    // GCC's code for the carry chains above takes about twice as many instructions.
    // clang-format off
    // The round for word W0 (= m): m·p[1] + m added at W1 and W2, its carry taken up by TAIL1,
    // then m·p[3] at W3 and W4, its carry taken up by TAIL2.
#define VORN_P256_ADC0(W) "adcq $0, %[" #W "]\n\t"
#define VORN_P256_ROUND(W0, W1, W2, W3, W4, TAIL1, TAIL2)                  \
  "movq %[" #W0 "], %%rax\n\t" "mulq %[p1]\n\t"                           \
  "addq %[" #W0 "], %%rax\n\t" "adcq $0, %%rdx\n\t"                       \
  "addq %%rax, %[" #W1 "]\n\t" "adcq %%rdx, %[" #W2 "]\n\t" TAIL1          \
  "movq %[" #W0 "], %%rax\n\t" "mulq %[p3]\n\t"                           \
  "addq %%rax, %[" #W3 "]\n\t" "adcq %%rdx, %[" #W4 "]\n\t" TAIL2
#define VORN_P256_TAIL7 VORN_P256_ADC0(w7) VORN_P256_ADC0(top)
#define VORN_P256_TAIL6 VORN_P256_ADC0(w6) VORN_P256_TAIL7
#define VORN_P256_TAIL5 VORN_P256_ADC0(w5) VORN_P256_TAIL6
#define VORN_P256_TAIL4 VORN_P256_ADC0(w4) VORN_P256_TAIL5
#define VORN_P256_TAIL3 VORN_P256_ADC0(w3) VORN_P256_TAIL4
    __asm__(VORN_P256_ROUND(w0, w1, w2, w3, w4, VORN_P256_TAIL3, VORN_P256_TAIL5)
            VORN_P256_ROUND(w1, w2, w3, w4, w5, VORN_P256_TAIL4, VORN_P256_TAIL6)
            VORN_P256_ROUND(w2, w3, w4, w5, w6, VORN_P256_TAIL5, VORN_P256_TAIL7)
            VORN_P256_ROUND(w3, w4, w5, w6, w7, VORN_P256_TAIL6, VORN_P256_ADC0(top))
        : [w0] "+r"(w[0]), [w1] "+r"(w[1]), [w2] "+r"(w[2]), [w3] "+r"(w[3]), [w4] "+r"(w[4]),
          [w5] "+r"(w[5]), [w6] "+r"(w[6]), [w7] "+r"(w[7]), [top] "+r"(top)
        : [p1] "m"(p_word1), [p3] "m"(p_word3)
        : "rax", "rdx", "cc");
#undef VORN_P256_ROUND
#undef VORN_P256_ADC0
#undef VORN_P256_TAIL3
#undef VORN_P256_TAIL4
#undef VORN_P256_TAIL5
#undef VORN_P256_TAIL6
#undef VORN_P256_TAIL7
    // clang-format on
  }
  const limbs r = {w[4], w[5], w[6], w[7]};
  return top || !below_p(r) ? minus_p(r) : r;
}

// a·b·2^-256 mod p for a, b below p.
constexpr limbs mul(const limbs& a, const limbs& b) {
  uint64_t w[8] = {};
  if (std::is_constant_evaluated()) {
    // The constants below, at compile time: schoolbook, without the assembly.
    for (int i = 0; i < 4; ++i) {
      u128 c = 0;
      for (int j = 0; j < 4; ++j) {
        c += static_cast<u128>(a[i]) * b[j] + w[i + j];
        w[i + j] = static_cast<uint64_t>(c);
        c >>= 64;
      }
      w[i + 4] = static_cast<uint64_t>(c);
    }
  } else {
    vorn::limbs::mul_wide(a.data(), b.data(), w);
  }
  return reduce(w);
}

limbs square(const limbs& a) {
  uint64_t w[8];
  vorn::limbs::square_wide(a.data(), w);
  return reduce(w);
}

// 2^512 mod p, which takes a number into Montgomery form.
constexpr limbs r2 = [] {
  limbs x = {1, 0, 0, 0};
  for (int i = 0; i < 512; ++i) x = add(x, x);
  return x;
}();
constexpr limbs to_form(const limbs& x) { return mul(x, r2); }
constexpr limbs from_form(const limbs& x) { return mul(x, limbs{1, 0, 0, 0}); }
constexpr limbs b_form = to_form(b);

limbs squares(limbs x, int n) {
  for (int i = 0; i < n; ++i) x = square(x);
  return x;
}

// v^((p+1)/4) in Montgomery form. (p + 1)/4 is 32 ones, 31 zeros, a one, 95 zeros, a one and
// 94 zeros: x^(2^32 - 1) by doubling runs of ones, then three shifts.
limbs root_candidate(const limbs& v) {
  const limbs x2 = mul(squares(v, 1), v);
  const limbs x4 = mul(squares(x2, 2), x2);
  const limbs x8 = mul(squares(x4, 4), x4);
  const limbs x16 = mul(squares(x8, 8), x8);
  const limbs x32 = mul(squares(x16, 16), x16);
  limbs t = mul(squares(x32, 32), v);
  t = mul(squares(t, 96), v);
  return squares(t, 94);
}

// The root of v (in Montgomery form) that BN_mod_sqrt gives, v^((p+1)/4), in plain form;
// false when v is no square.
bool sqrt(const limbs& v_form, limbs& root) {
  const limbs y = root_candidate(v_form);
  if (square(y) != v_form) return false;
  root = from_form(y);
  return true;
}

}  // namespace fp

// A number below 2^256 as limbs; false when it is above.
bool limbs_of(const BIGNUM* b, fp::limbs& out) {
  if (BN_is_negative(b) || BN_num_bits(b) > 256) return false;
  const u256 x(b);
  for (int i = 0; i < 4; ++i) out[i] = x.w[i];
  return true;
}

bool to_bn(const fp::limbs& x, BIGNUM* b) {
  u256 w(uint64_t{0});
  for (int i = 0; i < 4; ++i) w.w[i] = x[i];
  return w.to_bn(b);
}

}  // namespace

const EC_GROUP* p256_group() {
  try {
    static const vorn::ec_group group([] {
      EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
      if (!g) throw not_built{};
      return g;
    }());
    return group;
  } catch (const not_built&) {
    return nullptr;
  }
}

bool inverse_public(BIGNUM* out, const BIGNUM* a, const BIGNUM* m) {
  if (BN_is_zero(a) || BN_is_negative(a) || BN_cmp(a, m) >= 0 || !BN_is_odd(m) ||
      BN_num_bits(m) > 256)
    return false;
  const u256 mod(m);
  u256 u(a), v(m), x1(uint64_t{1}), x2(uint64_t{0});
  // Invariants: x1·a ≡ u and x2·a ≡ v (mod m); u and v shrink to gcd(a, m) = 1.
  while (!u.is_one() && !v.is_one()) {
    while (u.is_even()) {
      u.shr1(0);
      x1.shr1(x1.is_even() ? 0 : x1.add(mod));
    }
    while (v.is_even()) {
      v.shr1(0);
      x2.shr1(x2.is_even() ? 0 : x2.add(mod));
    }
    if (u >= v) {
      u.sub(v);
      if (!(x1 >= x2)) x1.add(mod);
      x1.sub(x2);
    } else {
      v.sub(u);
      if (!(x2 >= x1)) x2.add(mod);
      x2.sub(x1);
    }
  }
  return (u.is_one() ? x1 : x2).to_bn(out);
}

bool p256_sqrt(BIGNUM* y, const BIGNUM* v) {
  fp::limbs x, root;
  return limbs_of(v, x) && fp::below_p(x) && fp::sqrt(fp::to_form(x), root) && to_bn(root, y);
}

bool p256_set_compressed(const EC_GROUP* group, EC_POINT* R, const BIGNUM* x, int y_bit,
                         BN_CTX* ctx) {
  fp::limbs xl, root;
  if (!limbs_of(x, xl) || !fp::below_p(xl)) return false;
  // v = x³ − 3·x + b
  const fp::limbs xm = fp::to_form(xl);
  const fp::limbs x3 = fp::mul(fp::square(xm), xm);
  const fp::limbs v = fp::add(fp::sub(x3, fp::add(fp::add(xm, xm), xm)), fp::b_form);
  if (!fp::sqrt(v, root)) return false;
  if (static_cast<int>(root[0] & 1) != (y_bit & 1)) {
    // The other root, p − y; a root of zero has no other parity.
    if ((root[0] | root[1] | root[2] | root[3]) == 0) return false;
    root = fp::sub(fp::limbs{0, 0, 0, 0}, root);
  }
  BN_CTX_start(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  const bool ok = y && to_bn(root, y) && EC_POINT_set_affine_coordinates(group, R, x, y, ctx);
  BN_CTX_end(ctx);
  return ok;
}

}  // namespace vorn::crypto::r1::detail
