#pragma once
// e·P + s·G for public e, P and s: the one operation of range-proof verification, done
// directly on the layer's field, without the detour through a public-key recovery (which
// would take P compressed and lift it again, and return each result inverted to affine form).
//
// Variable time: it branches on the scalars' digits and on the points, so it must never see a
// secret. Signing and rewinding keep their secrets in the constant-time code of ct_point.hpp;
// what they hand here is a proof being verified.
//
// The method:
// - e is split by the curve's endomorphism λ·(x, y) = (β·x, y) into e = e1 + e2·λ (mod n)
//   with |e1|, |e2| below 2^128, so that e1·P + e2·λP takes 128 doublings instead of 256;
// - e1 and e2 are written in width-5 NAF over the odd multiples P, 3P, …, 15P and their
//   images under λ, kept affine on an isomorphic curve (all of them share one Z, which then
//   scales the result instead of each addition);
// - s is split into its two 128-bit halves, written in a wider NAF over precomputed odd
//   multiples of G and 2^128·G, built once;
// - one run of doublings serves all four; a batch shares one inversion among its results.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ct_point.hpp"
#include "field.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy::detail {

/// A public point in affine coordinates, or infinity.
struct public_affine {
  field x, y;
  bool infinity = true;
};

/// A public point in Jacobian coordinates (x = X/Z², y = Y/Z³), or infinity.
struct jacobian {
  field x, y, z;
  bool infinity = true;
};

/// 2·a. No point of odd order has y = 0, so a finite a doubles to a finite point.
inline jacobian twice(const jacobian& a) {
  if (a.infinity) return a;
  const field xx = a.x.square(), yy = a.y.square();
  const field s = mul_small(a.x * yy, 4), m = mul_small(xx, 3);
  jacobian r;
  r.infinity = false;
  r.x = m.square() - (s + s);
  r.y = m * (s - r.x) - mul_small(yy.square(), 8);
  r.z = a.y * a.z;
  r.z = r.z + r.z;
  return r;
}

/// a + (bx, by) for a finite affine b, every case included: a at infinity, a = b, a = −b.
inline jacobian add_affine(const jacobian& a, const field& bx, const field& by) {
  if (a.infinity) return jacobian{bx, by, field::from_u64(1), false};
  const field zz = a.z.square();
  const field h = bx * zz - a.x;
  const field r = by * zz * a.z - a.y;
  if (h.zero_mask()) {
    if (r.zero_mask()) return twice(a);
    return jacobian{};
  }
  const field hh = h.square(), hhh = h * hh, v = a.x * hh;
  jacobian out;
  out.infinity = false;
  out.x = r.square() - hhh - (v + v);
  out.y = r * (v - out.x) - a.y * hhh;
  out.z = a.z * h;
  return out;
}

/// a + b, every case included.
inline jacobian add(const jacobian& a, const jacobian& b) {
  if (a.infinity) return b;
  if (b.infinity) return a;
  const field z1z1 = a.z.square(), z2z2 = b.z.square();
  const field u1 = a.x * z2z2, u2 = b.x * z1z1;
  const field s1 = a.y * z2z2 * b.z, s2 = b.y * z1z1 * a.z;
  const field h = u2 - u1, r = s2 - s1;
  if (h.zero_mask()) {
    if (r.zero_mask()) return twice(a);
    return jacobian{};
  }
  const field hh = h.square(), hhh = h * hh, v = u1 * hh;
  jacobian out;
  out.infinity = false;
  out.x = r.square() - hhh - (v + v);
  out.y = r * (v - out.x) - s1 * hhh;
  out.z = a.z * b.z * h;
  return out;
}

/// The affine form of each point, with one inversion for all of them.
void to_affine(const jacobian* in, size_t count, public_affine* out);

/// The 33-byte compressed form of each point, 33 zero bytes for infinity, with one inversion
/// for all of them.
void compress(const jacobian* in, size_t count, unsigned char (*out)[33]);

/// Writes the width-w NAF of the 256-bit number v (four little-endian limbs) into
/// digits[0..length): v = Σ digits[i]·2^i, every digit zero or odd with |digit| < 2^(w−1),
/// and at least w − 1 zeros after each non-zero digit. Returns the length, the index past the
/// highest non-zero digit: at most 257, and 0 for v = 0. For w from 2 to 16.
int wnaf(const uint64_t v[4], int w, int digits[257]);

/// A scalar's share of the endomorphism split: the magnitude (below 2^128 for the split of
/// split_lambda) and whether it stands for its negation.
struct glv_part {
  uint64_t v[4] = {0, 0, 0, 0};
  bool negative = false;
};

/// e = e1 + e2·λ (mod n) with |e1|, |e2| below 2^128.
void split_lambda(const scalar& e, glv_part& e1, glv_part& e2);

/// β, the cube root of unity modulo p with λ·(x, y) = (β·x, y) on secp256k1. The same map
/// acts on every curve y² = x³ + b over this field.
const field& beta();

/// e1·P + e2·λP + s·G on a curve y² = x³ + b over this field whose base G has odd prime
/// order: the formulas do not depend on b, so a test runs this very code on a curve of small
/// order. s is any 256-bit number, taken in two 128-bit halves over the tables of G and
/// 2^128·G; `g_window` is the NAF width of those tables, of 2^(g_window − 2) entries each,
/// whose odd multiples up to 2^(g_window − 1) must all be finite (G's order above them), as
/// must those of P up to 15 (P's order above 15).
template <int g_window>
class double_multiplier {
 public:
  static constexpr int p_window = 5;
  static constexpr int p_entries = 1 << (p_window - 2);
  static constexpr int g_entries = 1 << (g_window - 2);

  /// Builds the tables of the odd multiples of `g` and 2^128·`g`.
  explicit double_multiplier(const public_affine& g) : _g(g_entries), _g128(g_entries) {
    jacobian base{g.x, g.y, field::from_u64(1), false};
    odd_multiples(base, _g.data());
    for (int i = 0; i < 128; ++i) base = twice(base);
    odd_multiples(base, _g128.data());
  }

  /// e1·P + e2·λP + s·G. Its time depends on every input.
  jacobian run(const public_affine& p, const glv_part& e1, const glv_part& e2,
               const uint64_t s[4]) const {
    int n1[257], n2[257], ns1[257], ns2[257];
    const uint64_t s_lo[4] = {s[0], s[1], 0, 0}, s_hi[4] = {s[2], s[3], 0, 0};
    const int len_s1 = wnaf(s_lo, g_window, ns1), len_s2 = wnaf(s_hi, g_window, ns2);
    int len1 = 0, len2 = 0;
    if (!p.infinity) {
      len1 = wnaf(e1.v, p_window, n1);
      len2 = wnaf(e2.v, p_window, n2);
    }
    field tx[p_entries], ty[p_entries], tbx[p_entries];
    // The P side runs on the curve isomorphic to this one by (x, y) -> (x·Z², y·Z³), on which
    // the table is affine; G's entries are mapped there too, and Z rescales the result.
    field z = field::from_u64(1), zz, zzz;
    const bool mapped = len1 > 0 || len2 > 0;
    if (mapped) {
      z = p_table(p, tx, ty);
      for (int i = 0; i < p_entries; ++i) tbx[i] = beta() * tx[i];
      zz = z.square();
      zzz = zz * z;
    }
    int top = len_s1 > len_s2 ? len_s1 : len_s2;
    if (len1 > top) top = len1;
    if (len2 > top) top = len2;
    jacobian acc;
    for (int i = top - 1; i >= 0; --i) {
      acc = twice(acc);
      if (i < len1 && n1[i]) acc = add_entry(acc, tx, ty, n1[i], e1.negative);
      if (i < len2 && n2[i]) acc = add_entry(acc, tbx, ty, n2[i], e2.negative);
      if (i < len_s1 && ns1[i]) acc = add_g(acc, _g, ns1[i], mapped, zz, zzz);
      if (i < len_s2 && ns2[i]) acc = add_g(acc, _g128, ns2[i], mapped, zz, zzz);
    }
    if (mapped) acc.z = acc.z * z;
    return acc;
  }

  /// The memory of the two tables of G, in bytes.
  static constexpr size_t table_bytes() { return 2 * g_entries * sizeof(entry); }

 private:
  struct entry {
    field x, y;
  };

  // The odd multiples base, 3·base, … of a finite base, affine, with one inversion.
  static void odd_multiples(const jacobian& base, entry* out) {
    std::vector<jacobian> all(g_entries);
    const jacobian two = twice(base);
    all[0] = base;
    for (int j = 1; j < g_entries; ++j) all[j] = add(all[j - 1], two);
    std::vector<public_affine> aff(g_entries);
    to_affine(all.data(), all.size(), aff.data());
    for (int j = 0; j < g_entries; ++j) out[j] = entry{aff[j].x, aff[j].y};
  }

  // Fills tx, ty with P, 3P, …, 15P as affine points of the isomorphic curve whose scale
  // Z it returns: the point (x, y) of this curve is (x·Z², y·Z³) there.
  static field p_table(const public_affine& p, field* tx, field* ty) {
    // d = 2P; on the curve scaled by d's Z, d is affine: (X, Y).
    const jacobian d = twice(jacobian{p.x, p.y, field::from_u64(1), false});
    const field dz2 = d.z.square(), dz3 = dz2 * d.z;
    // The multiples P + k·d there, each of its own Z: Z_k = Z_{k−1}·h_k.
    field x[p_entries], y[p_entries], h[p_entries];
    x[0] = p.x * dz2;
    y[0] = p.y * dz3;
    field zk = field::from_u64(1);
    for (int k = 1; k < p_entries; ++k) {
      // (X, Y, Z) + (d.x, d.y): no case is exceptional, since (2k − 1)·P = ±2·P would take
      // an order below 2·p_entries.
      const field zz = zk.square();
      const field hk = d.x * zz - x[k - 1];
      const field r = d.y * zz * zk - y[k - 1];
      const field hh = hk.square(), hhh = hk * hh, v = x[k - 1] * hh;
      x[k] = r.square() - hhh - (v + v);
      y[k] = r * (v - x[k]) - y[k - 1] * hhh;
      zk = zk * hk;
      h[k] = hk;
    }
    // All of them brought to the last one's Z: entry k is scaled by Π_{m>k} h_m.
    tx[p_entries - 1] = x[p_entries - 1];
    ty[p_entries - 1] = y[p_entries - 1];
    field ratio = field::from_u64(1);
    for (int k = p_entries - 2; k >= 0; --k) {
      ratio = ratio * h[k + 1];
      const field r2 = ratio.square();
      tx[k] = x[k] * r2;
      ty[k] = y[k] * r2 * ratio;
    }
    return d.z * zk;
  }

  static jacobian add_entry(const jacobian& acc, const field* tx, const field* ty, int digit,
                            bool negate) {
    const int j = (digit < 0 ? -digit : digit) >> 1;
    return add_affine(acc, tx[j], (digit < 0) != negate ? -ty[j] : ty[j]);
  }

  static jacobian add_g(const jacobian& acc, const std::vector<entry>& table, int digit,
                        bool mapped, const field& zz, const field& zzz) {
    const entry& e = table[static_cast<size_t>((digit < 0 ? -digit : digit) >> 1)];
    field x = e.x, y = digit < 0 ? -e.y : e.y;
    if (mapped) {
      x = x * zz;
      y = y * zzz;
    }
    return add_affine(acc, x, y);
  }

  std::vector<entry> _g, _g128;
};

/// The width of the NAF over the tables of G, chosen by measurement: wider windows add
/// fewer points, at 2^(w−1) entries of 64 bytes in the two tables. A 64-bit proof's
/// verification took, in instructions, 46.3M at width 8 (8 KiB of tables), 44.7M at 10
/// (32 KiB), 43.6M at 12 (128 KiB), 42.8M at 14 (512 KiB) and 42.5M at 15 (1 MiB); 12 keeps
/// the tables in a core's second-level cache. The P side's width 5 beat 4 and 6 likewise.
constexpr int g_naf_window = 12;

/// The multiplier of secp256k1, its tables of G built on first use.
const double_multiplier<g_naf_window>& secp256k1_multiplier();

/// e·P + s·G on secp256k1, for public e, P and s.
jacobian double_mul(const public_affine& p, const scalar& e, const scalar& s);

/// One term of a batch: e·P + s·G.
struct double_mul_term {
  const public_affine* p;
  scalar e, s;
};

/// out[k] = the 33-byte compressed form of term k's result, or 33 zero bytes when it is the
/// point at infinity, with one inversion for the batch.
void double_mul_batch(const double_mul_term* terms, size_t count, unsigned char (*out)[33]);

/// Lifts the point with X coordinate `x` (32 bytes, big-endian) and the Y parity `odd`;
/// false when X is not below p or x³ + 7 is not a square.
bool lift(const unsigned char x[32], int odd, public_affine& out);

}  // namespace secp256k1_legacy::detail
