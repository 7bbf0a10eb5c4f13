// The point formulas and the comb, run on a group small enough to check every case: over the
// same field, y^2 = x^3 + 4 has a subgroup of prime order 199, so the formulas with b3 = 12
// (the same code as the real curve's, with its one parameter changed) are checked on every
// sum, doubling, negation and multiple there, infinity in each of its forms included, against
// textbook affine arithmetic on exact integers.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ct_point.hpp"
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
  int row = 1;  // 16^k mod 199
  for (int k = 0; k < 64; ++k, row = row * 16 % order_q) {
    for (int v = 0; v < 15; ++v) {
      SCOPED_TRACE("entry " + std::to_string(k) + ", " + std::to_string(v));
      const int e = (v + 1) * row % order_q;
      EXPECT_EQ(of_limbs(table->entry[k][v].x.v) % prime, mult().ref[e].x);
      EXPECT_EQ(of_limbs(table->entry[k][v].y.v) % prime, mult().ref[e].y);
      // The one digit v + 1 in window k, onto infinity, onto the entry itself (a doubling)
      // and onto its negation (a sum at infinity).
      scalar x;
      x.v[k / 16] = static_cast<uint64_t>(v + 1) << (4 * (k % 16));
      for (int acc : {0, e, reduce(-e)})
        EXPECT_TRUE(is_multiple(small_curve::mul_add(representation(acc, k), *table, x, 64),
                                reduce(acc + e)))
            << "onto " << acc;
    }
  }
  // Every multiple from a small scalar, with and without an accumulator; full-width scalars,
  // with every digit the same and at random; 64-bit values through 16 windows.
  auto residue_q = [](const scalar& x) { return static_cast<int>(of_limbs(x.v) % order_q); };
  for (int m = 0; m < order_q; ++m) {
    const scalar x = scalar::from_u64(static_cast<uint64_t>(m));
    EXPECT_TRUE(is_multiple(small_curve::mul_add(proj{}, *table, x, 64), m)) << m;
    EXPECT_TRUE(is_multiple(small_curve::mul_add(representation(m), *table, x, 16), reduce(2 * m)));
    EXPECT_TRUE(is_multiple(small_curve::mul_add(representation(reduce(-m)), *table, x, 64), 0));
  }
  std::vector<scalar> wide;
  for (uint64_t d = 0; d < 16; ++d) {
    scalar x;
    for (auto& w : x.v) w = d * 0x1111111111111111ull;
    wide.push_back(x);
  }
  for (int i = 0; i < 32; ++i) wide.push_back(with_limbs<scalar>(random_256() % order));
  for (const scalar& x : wide) {
    const int want = residue_q(x), acc = static_cast<int>(vorn::testing::random_u64() % order_q);
    EXPECT_TRUE(is_multiple(small_curve::mul_add(proj{}, *table, x, 64), want))
        << hex(of_limbs(x.v));
    EXPECT_TRUE(
        is_multiple(small_curve::mul_add(representation(acc), *table, x, 64), reduce(acc + want)));
    const scalar low = scalar::from_u64(x.v[0]);
    EXPECT_TRUE(is_multiple(small_curve::mul_add(proj{}, *table, x, 16), residue_q(low)));
  }
}

}  // namespace
