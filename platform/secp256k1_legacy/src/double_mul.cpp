#include "double_mul.hpp"

#include <cstring>

namespace secp256k1_legacy::detail {
namespace {

using u256 = vorn::limbs::u256;

// 64 hexadecimal digits as four little-endian limbs, at compile time.
constexpr u256 hex256(const char (&h)[65]) {
  u256 r{};
  for (int i = 0; i < 64; ++i) {
    const char c = h[i];
    const uint64_t d =
        c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>(c - 'a' + 10);
    r[3 - i / 16] |= d << (4 * (15 - i % 16));
  }
  return r;
}

// The endomorphism: λ, a cube root of unity modulo n, and β, the one modulo p with
// λ·(x, y) = (β·x, y). A test checks both against each other and against the library.
constexpr u256 lambda = hex256("ac9c52b33fa3cf1f5ad9e3fd77ed9ba4a880b9fc8ec739c2e0cfc810b51283ce");
constexpr u256 beta_limbs =
    hex256("851695d49a83f8ef919bb86153cbcb16630fb68aed0a766a3ec693d68e6afa40");

// The split uses the reduced basis (a1, b1), (a2, b2) of the lattice of (x, y) with
// x + y·λ = 0 (mod n), found by the extended Euclidean algorithm on n and λ:
//   a1 = e4437ed6010e88286f547fa90abfe4c3,  b1 = −3086d221a7d46bcde86c90e49284eb15,
//   a2 = 114ca50f7a8e2f3f657c1108d9d44cfd8, b2 = e4437ed6010e88286f547fa90abfe4c3.
// With c1 = round(b2·e/n) and c2 = round(−b1·e/n), e2 = −c1·b1 − c2·b2 and e1 = e − e2·λ are
// both below 2^128 in magnitude. The divisions are multiplications by g1 = round(2^384·b2/n)
// and g2 = round(2^384·(−b1)/n) and a shift by 384; a rounding off by one only loosens the
// bound a little, and e1 + e2·λ = e holds whatever c1 and c2 are.
constexpr u256 g1 = hex256("e4437ed6010e88286f547fa90abfe4c4221208ac9df506c61571b4ae8ac47f71");
constexpr u256 g2 = hex256("3086d221a7d46bcde86c90e49284eb153daa8a1471e8ca7fe893209a45dbb031");
constexpr u256 minus_b1 =
    hex256("000000000000000000000000000000003086d221a7d46bcde86c90e49284eb15");
constexpr u256 minus_b2 =
    hex256("fffffffffffffffffffffffffffffffdd66b5e10ae3a1813507ddee3c5765c7e");

scalar of_limbs(const u256& x) {
  scalar s;
  for (int i = 0; i < 4; ++i) s.v[i] = x[i];
  return s;
}

// round(e·g / 2^384), below 2^128.
scalar mul_shift_384(const scalar& e, const u256& g) {
  uint64_t w[8];
  vorn::limbs::mul_wide(e.v, g.data(), w);
  scalar c;
  const unsigned __int128 lo = (static_cast<unsigned __int128>(w[7]) << 64 | w[6]) + (w[5] >> 63);
  c.v[0] = static_cast<uint64_t>(lo);
  c.v[1] = static_cast<uint64_t>(lo >> 64);
  return c;
}

// The magnitude of k read as a signed number in (−n/2, n/2].
glv_part signed_part(const scalar& k) {
  const u256& half = vorn::curves::secp256k1::half_order;
  bool above = false;
  for (int i = 3; i >= 0; --i) {
    if (k.v[i] != half[i]) {
      above = k.v[i] > half[i];
      break;
    }
  }
  glv_part p;
  const scalar m = above ? -k : k;
  for (int i = 0; i < 4; ++i) p.v[i] = m.v[i];
  p.negative = above;
  return p;
}

const field one = field::from_u64(1);

}  // namespace

const field& beta() {
  static const field b = [] {
    field f;
    for (int i = 0; i < 4; ++i) f.v[i] = beta_limbs[i];
    return f;
  }();
  return b;
}

void split_lambda(const scalar& e, glv_part& e1, glv_part& e2) {
  const scalar c1 = mul_shift_384(e, g1), c2 = mul_shift_384(e, g2);
  const scalar k2 = c1 * of_limbs(minus_b1) + c2 * of_limbs(minus_b2);
  const scalar k1 = e - k2 * of_limbs(lambda);
  e1 = signed_part(k1);
  e2 = signed_part(k2);
}

int wnaf(const uint64_t v[4], int w, int digits[257]) {
  const uint64_t x[5] = {v[0], v[1], v[2], v[3], 0};
  // Bits i .. i + count − 1 (count up to 16, i up to 256), zeros above 2^256.
  auto bits = [&](int i, int count) {
    const int word = i / 64, shift = i % 64;
    uint64_t r = x[word] >> shift;
    if (shift + count > 64) r |= x[word + 1] << (64 - shift);
    return static_cast<int>(r & ((uint64_t{1} << count) - 1));
  };
  int top = 0;  // past the highest set bit
  for (int k = 3; k >= 0 && top == 0; --k)
    if (v[k]) top = 64 * k + 64 - __builtin_clzll(v[k]);
  // A carry out of the highest window leaves one more digit, at `top` at most.
  std::memset(digits, 0, static_cast<size_t>(top + 1) * sizeof(int));
  int carry = 0, length = 0;
  for (int i = 0; i <= top;) {
    // The bit here with the carry from below: 0 or 2 leave a zero digit (2 carries on).
    if (bits(i, 1) == carry) {
      ++i;
      continue;
    }
    // An odd window: w bits from here, plus the carry; one of 2^(w−1) or more is taken as
    // negative, and the carry makes up for it above.
    int word = bits(i, w) + carry;
    carry = (word >> (w - 1)) & 1;
    word -= carry << w;
    digits[i] = word;
    length = i + 1;
    i += w;
  }
  return length;
}

void to_affine(const jacobian* in, size_t count, public_affine* out) {
  // Montgomery's trick over the finite points.
  std::vector<field> prefix(count);
  field running = one;
  for (size_t k = 0; k < count; ++k) {
    prefix[k] = running;
    if (!in[k].infinity) running = running * in[k].z;
  }
  field inv = running.inverse();
  for (size_t k = count; k-- > 0;) {
    if (in[k].infinity) {
      out[k] = public_affine{};
      continue;
    }
    const field zinv = inv * prefix[k];
    inv = inv * in[k].z;
    const field zinv2 = zinv.square();
    out[k].x = in[k].x * zinv2;
    out[k].y = in[k].y * zinv2 * zinv;
    out[k].infinity = false;
  }
}

void compress(const jacobian* in, size_t count, unsigned char (*out)[33]) {
  std::vector<public_affine> a(count);
  to_affine(in, count, a.data());
  for (size_t k = 0; k < count; ++k) {
    if (a[k].infinity) {
      std::memset(out[k], 0, 33);
      continue;
    }
    out[k][0] = static_cast<unsigned char>(0x02 | a[k].y.is_odd());
    a[k].x.to_bytes(out[k] + 1);
  }
}

const double_multiplier<g_naf_window>& secp256k1_multiplier() {
  static const double_multiplier<g_naf_window> m(
      public_affine{generator_g().x, generator_g().y, false});
  return m;
}

jacobian double_mul(const public_affine& p, const scalar& e, const scalar& s) {
  glv_part e1, e2;
  split_lambda(e, e1, e2);
  return secp256k1_multiplier().run(p, e1, e2, s.v);
}

void double_mul_batch(const double_mul_term* terms, size_t count, unsigned char (*out)[33]) {
  std::vector<jacobian> results(count);
  for (size_t k = 0; k < count; ++k) results[k] = double_mul(*terms[k].p, terms[k].e, terms[k].s);
  compress(results.data(), count, out);
}

bool lift(const unsigned char x[32], int odd, public_affine& out) {
  out = public_affine{};
  field fx;
  if (!field::from_bytes(x, fx)) return false;
  const field rhs = fx.square() * fx + field::from_u64(7);
  field y;
  if (!rhs.sqrt(y)) return false;
  if (static_cast<int>(y.is_odd()) != (odd & 1)) y = -y;
  out.x = fx;
  out.y = y;
  out.infinity = false;
  return true;
}

}  // namespace secp256k1_legacy::detail
