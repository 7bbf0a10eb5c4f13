// The point formulas, the comb and the verifier's double multiplication, run on a group small
// enough to check every case: over the same field, y^2 = x^3 + 4 has a subgroup of prime order
// 199, so the formulas with b3 = 12 (the same code as the real curve's, with its one parameter
// changed) and the Jacobian formulas, which do not depend on b at all, are checked on every
// sum, doubling, negation and multiple there, infinity in each of its forms included, against
// textbook affine arithmetic on exact integers. 199 = 1 (mod 3), so the endomorphism
// (x, y) -> (β·x, y) acts on the group too, as a multiplication by a cube root of unity.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ct_point.hpp"
#include "double_mul.hpp"
#include "random.hpp"
#include "reference.hpp"

namespace {

using namespace secp256k1_legacy::detail;
using namespace layer_reference;

constexpr int order_q = 199;
using small_curve = curve<12>;  // b = 4

// A generator of the subgroup: (N / 199)·P for the curve's order N and P the point with the
// smallest positive X; N = 3·199·(a 249-bit cofactor).
const big gx("0xFA7CC9A70737F2DBA749DD392B4FB0693B017A7DA808C2F1FB12940C9EA66C18");
const big gy("0x78AC123A5ED8AEF38732BC911F3A286848DF246C808DAE72CFE525727F0501ED");

struct ref_point {
  big x, y;
  bool inf = true;
};

ref_point ref_add(const ref_point& a, const ref_point& b) {
  if (a.inf) return b;
  if (b.inf) return a;
  big lambda;
  if (a.x == b.x) {
    if (mod(a.y + b.y, prime) == 0) return {};
    lambda = 3 * a.x * a.x % prime * inverse(2 * a.y, prime) % prime;
  } else {
    lambda = mod(b.y - a.y, prime) * inverse(b.x - a.x, prime) % prime;
  }
  ref_point r;
  r.inf = false;
  r.x = mod(lambda * lambda - a.x - b.x, prime);
  r.y = mod(lambda * (a.x - r.x) - a.y, prime);
  return r;
}

// m·G for m = 0..198, and their affine forms in the field type.
struct multiples {
  ref_point ref[order_q];
  affine aff[order_q];
  multiples() {
    ref_point g;
    g.x = gx, g.y = gy, g.inf = false;
    for (int m = 1; m < order_q; ++m) {
      ref[m] = ref_add(ref[m - 1], g);
      aff[m] = affine{with_limbs<field>(ref[m].x), with_limbs<field>(ref[m].y)};
    }
  }
};
const multiples& mult() {
  static const multiples m;
  return m;
}
int reduce(int64_t m) { return static_cast<int>(((m % order_q) + order_q) % order_q); }

field random_nonzero() {
  big l;
  do l = random_256() % prime;
  while (l == 0);
  return with_limbs<field>(l);
}

// m·G in projective form scaled by a random factor; for m = 0 one of the forms of infinity
// (0 : 1 : 0), (0 : l : 0) and the same with p standing for a zero coordinate.
proj representation(int m, int infinity_form = 0) {
  const field l = random_nonzero(), p = with_limbs<field>(prime);
  if (m == 0) {
    const proj forms[] = {proj{}, proj{field{}, l, field{}}, proj{p, l, field{}},
                          proj{field{}, l, p}};
    return forms[((infinity_form % 4) + 4) % 4];
  }
  const affine& a = mult().aff[m];
  return proj{a.x * l, a.y * l, l};
}

// Whether `got` is m·G: (0 : Y : 0) with Y not zero for infinity, else X = x·Z, Y = y·Z.
::testing::AssertionResult is_multiple(const proj& got, int m) {
  bool ok;
  if (m == 0) {
    ok = got.z.zero_mask() && got.x.zero_mask() && !got.y.zero_mask();
  } else {
    const affine& a = mult().aff[m];
    ok = !got.z.zero_mask() && equal_mask(got.x, a.x * got.z) && equal_mask(got.y, a.y * got.z);
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not " << m << "·G";
}

TEST(SmallCurve, TheGeneratorIsOnTheCurveAndHasOrder199) {
  EXPECT_EQ(mod(gy * gy - gx * gx * gx - 4, prime), 0);
  ref_point g;
  g.x = gx, g.y = gy, g.inf = false;
  EXPECT_TRUE(ref_add(mult().ref[order_q - 1], g).inf);
  for (int m = 1; m < order_q; ++m) ASSERT_FALSE(mult().ref[m].inf) << m;
}

TEST(SmallCurve, EverySumDoublingAndNegationIsRight) {
  // i runs over every multiple, with infinity in its four forms.
  for (int i = -3; i < order_q; ++i) {
    const int m = i < 0 ? 0 : i;
    const proj a = representation(m, -i);
    EXPECT_TRUE(is_multiple(small_curve::twice(a), reduce(2 * m))) << "2·" << m;
    EXPECT_TRUE(is_multiple(small_curve::add(a, a), reduce(2 * m))) << m << " + itself";
    EXPECT_TRUE(is_multiple(-a, reduce(-m))) << "-" << m;
    for (int j = 0; j < order_q; ++j) {
      const proj b = representation(j, i + j);
      EXPECT_TRUE(is_multiple(small_curve::add(a, b), reduce(m + j))) << m << " + " << j;
      if (j != 0) {
        EXPECT_TRUE(is_multiple(small_curve::add(a, mult().aff[j]), reduce(m + j)))
            << m << " + affine " << j;
      }
    }
  }
}

TEST(SmallCurve, EveryMultipleConvertsAndEncodes) {
  // One batch with infinity first, in the middle and last.
  std::vector<proj> batch;
  std::vector<int> which;
  for (int k = 0; k <= order_q; ++k) {
    const int m = k % order_q;
    batch.push_back(representation(m, k));
    which.push_back(m);
    if (k == order_q / 2) batch.push_back(representation(0, 1)), which.push_back(0);
  }
  std::vector<affine> out(batch.size());
  std::vector<uint64_t> inf(batch.size());
  to_affine(batch.data(), batch.size(), out.data(), inf.data());
  for (size_t k = 0; k < batch.size(); ++k) {
    const int m = which[k];
    SCOPED_TRACE(m);
    unsigned char enc[33];
    compress(out[k], inf[k], enc);
    unsigned char want[33] = {};
    if (m == 0) {
      EXPECT_EQ(inf[k], ~uint64_t{0});
    } else {
      EXPECT_EQ(inf[k], 0u);
      EXPECT_EQ(of_limbs(out[k].x.v) % prime, mult().ref[m].x);
      EXPECT_EQ(of_limbs(out[k].y.v) % prime, mult().ref[m].y);
      want[0] = static_cast<unsigned char>(0x02 | static_cast<int>(mult().ref[m].y & 1));
      layer_reference::to_bytes(mult().ref[m].x, want + 1);
    }
    EXPECT_EQ(0, std::memcmp(enc, want, 33));
  }
}

TEST(SmallCurve, TheCombGivesEveryMultipleFromEveryEntry) {
  const affine g{with_limbs<field>(gx), with_limbs<field>(gy)};
  const auto table = std::make_unique<comb_table>(small_curve::comb(g));
  int row = 1;  // 32^k mod 199
  for (int k = 0; k < comb_windows; ++k, row = row * 32 % order_q) {
    for (int j = 0; j < 16; ++j) {
      SCOPED_TRACE("entry " + std::to_string(k) + ", " + std::to_string(j));
      const int e = (2 * j + 1) * row % order_q;
      EXPECT_EQ(of_limbs(table->entry[k][j].x.v) % prime, mult().ref[e].x);
      EXPECT_EQ(of_limbs(table->entry[k][j].y.v) % prime, mult().ref[e].y);
    }
  }
  // Every value onto every multiple, through the windows of a 64-bit value: the partial sums
  // meet the entries they add, their negations and infinity along the way.
  for (int acc = 0; acc < order_q; ++acc)
    for (int m = 0; m < order_q; ++m)
      ASSERT_TRUE(is_multiple(
          small_curve::mul_add(representation(acc, acc + m), *table,
                               scalar::from_u64(static_cast<uint64_t>(m)), comb_value_windows),
          reduce(acc + m)))
          << acc << " + " << m;
  // Full-width scalars: small ones through every window, every 5-bit window the same digit,
  // the top of the range, and random ones, onto infinity and onto a random multiple; 64-bit
  // values at their edges.
  auto residue_q = [](const scalar& x) { return static_cast<int>(of_limbs(x.v) % order_q); };
  std::vector<scalar> wide;
  for (int m = 0; m < order_q; m += 7) wide.push_back(scalar::from_u64(static_cast<uint64_t>(m)));
  for (uint64_t d = 0; d < 32; ++d) {
    big x = 0;
    for (int i = 0; i < comb_windows - 1; ++i) x = (x << 5) | big(d);
    wide.push_back(with_limbs<scalar>(x));
  }
  for (const big& x :
       std::vector<big>{two_256 - 1, two_256 - 2, big(1) << 255, (big(1) << 255) - 1})
    wide.push_back(with_limbs<scalar>(x));
  for (int i = 0; i < 32; ++i) wide.push_back(with_limbs<scalar>(random_256()));
  for (const scalar& x : wide) {
    const int want = residue_q(x), acc = static_cast<int>(vorn::testing::random_u64() % order_q);
    EXPECT_TRUE(is_multiple(small_curve::mul_add(proj{}, *table, x, comb_windows), want))
        << hex(of_limbs(x.v));
    EXPECT_TRUE(is_multiple(small_curve::mul_add(representation(acc), *table, x, comb_windows),
                            reduce(acc + want)));
  }
  for (uint64_t v : {uint64_t{0}, uint64_t{1}, uint64_t{2}, ~uint64_t{0}, ~uint64_t{0} - 1,
                     uint64_t{1} << 63, vorn::testing::random_u64()}) {
    const scalar x = scalar::from_u64(v);
    EXPECT_TRUE(
        is_multiple(small_curve::mul_add(proj{}, *table, x, comb_value_windows), residue_q(x)))
        << v;
  }
}

// m·G in Jacobian form, scaled by a random factor; infinity for m = 0.
jacobian jacobian_of(int m) {
  if (m == 0) return jacobian{};
  const field l = random_nonzero(), ll = l.square();
  const affine& a = mult().aff[m];
  return jacobian{a.x * ll, a.y * ll * l, l, false};
}

// Whether `got` is m·G: X = x·Z², Y = y·Z³ with Z not zero, or the flag of infinity.
::testing::AssertionResult is_multiple(const jacobian& got, int m) {
  bool ok;
  if (m == 0) {
    ok = got.infinity;
  } else {
    const affine& a = mult().aff[m];
    const field zz = got.z.square();
    ok = !got.infinity && !got.z.zero_mask() && equal_mask(got.x, a.x * zz) &&
         equal_mask(got.y, a.y * zz * got.z);
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not " << m << "·G";
}

TEST(SmallCurve, TheVerifiersJacobianSumsAndDoublingsAreRightForEveryPair) {
  for (int i = 0; i < order_q; ++i) {
    const jacobian a = jacobian_of(i);
    EXPECT_TRUE(is_multiple(twice(a), reduce(2 * i))) << "2·" << i;
    for (int j = 0; j < order_q; ++j) {
      EXPECT_TRUE(is_multiple(add(a, jacobian_of(j)), reduce(i + j))) << i << " + " << j;
      if (j != 0) {
        EXPECT_TRUE(is_multiple(add_affine(a, mult().aff[j].x, mult().aff[j].y), reduce(i + j)))
            << i << " + affine " << j;
      }
    }
  }
  std::vector<jacobian> batch;
  for (int m = 0; m < order_q; ++m) batch.push_back(jacobian_of((m * 17) % order_q));
  std::vector<public_affine> out(batch.size());
  to_affine(batch.data(), batch.size(), out.data());
  for (int m = 0; m < order_q; ++m) {
    const int want = (m * 17) % order_q;
    ASSERT_EQ(out[static_cast<size_t>(m)].infinity, want == 0);
    if (want == 0) continue;
    EXPECT_EQ(of_limbs(out[static_cast<size_t>(m)].x.v) % prime, mult().ref[want].x);
    EXPECT_EQ(of_limbs(out[static_cast<size_t>(m)].y.v) % prime, mult().ref[want].y);
  }
}

TEST(SmallCurve, TheDoubleMultiplicationOfEveryPairOfScalars) {
  // Tables of G up to 127·G, below the order; P's up to 15·P.
  const double_multiplier<8> multiplier(public_affine{mult().aff[1].x, mult().aff[1].y, false});
  // λ: the multiple that (x, y) -> (β·x, y) takes G to.
  int lambda = 0;
  for (int m = 2; m < order_q; ++m)
    if (mult().ref[m].x == of_limbs(beta().v) * gx % prime && mult().ref[m].y == gy) lambda = m;
  ASSERT_EQ(lambda * lambda % order_q * lambda % order_q, 1);
  int two_128 = 1;  // 2^128 mod 199
  for (int i = 0; i < 128; ++i) two_128 = two_128 * 2 % order_q;
  auto part = [](int v) {
    glv_part g;
    g.v[0] = static_cast<uint64_t>(v < 0 ? -v : v);
    g.negative = v < 0;
    return g;
  };
  auto check = [&](int p, int e, int s) {
    // e = e1 + e2·λ with e2 in [-15, 15] drawn from e, so that both halves take either sign;
    // s = s_lo + s_hi·2^128 with s_hi drawn from e and s.
    const int e2 = (e * 7 + s) % 31 - 15;
    int e1 = reduce(e - e2 * lambda);
    if (e1 > order_q / 2) e1 -= order_q;
    const int s_hi = (e + s) % order_q, s_lo = reduce(s - s_hi * two_128);
    const uint64_t s_words[4] = {static_cast<uint64_t>(s_lo), 0, static_cast<uint64_t>(s_hi), 0};
    const public_affine pa =
        p == 0 ? public_affine{} : public_affine{mult().aff[p].x, mult().aff[p].y, false};
    return is_multiple(multiplier.run(pa, part(e1), part(e2), s_words), reduce(e * p + s));
  };
  // Every pair of scalars for one point; for P = G, -G and infinity every e with the edges
  // of s, and every s with the edges of e.
  for (int e = 0; e < order_q; ++e)
    for (int s = 0; s < order_q; ++s) ASSERT_TRUE(check(7, e, s)) << e << "·7G + " << s << "·G";
  for (int p : {1, order_q - 1, 0})
    for (int v = 0; v < order_q; ++v)
      for (int edge : {0, 1, order_q - 1}) {
        ASSERT_TRUE(check(p, v, edge)) << v << "·" << p << "G + " << edge << "·G";
        ASSERT_TRUE(check(p, edge, v)) << edge << "·" << p << "G + " << v << "·G";
      }
}

}  // namespace
