// The verifier's double multiplication e·P + s·G against the current library's own tweak
// multiplication and addition, on structured and random scalars, and its pieces (the split by
// the endomorphism, the NAF, the lift) against exact integers.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <secp256k1.h>

#include "double_mul.hpp"
#include "random.hpp"
#include "reference.hpp"

namespace {

using namespace secp256k1_legacy::detail;
using namespace layer_reference;
using encoded = std::vector<unsigned char>;

const big lambda("0xAC9C52B33FA3CF1F5AD9E3FD77ED9BA4A880B9FC8EC739C2E0CFC810B51283CE");

class DoubleMul : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ctx = ::secp256k1_context_create(SECP256K1_CONTEXT_NONE); }
  static void TearDownTestSuite() { ::secp256k1_context_destroy(ctx); }

  // e·P + s·G by the library: P·e, s·G and their sum, each step's failure standing for the
  // point at infinity it meets. 33 zero bytes for infinity.
  static encoded library(const encoded& p, const big& e, const big& s) {
    std::vector<::secp256k1_pubkey> terms;
    unsigned char b[32];
    ::secp256k1_pubkey pk;
    to_bytes(e, b);
    if (!p.empty() && e != 0 && ::secp256k1_ec_pubkey_parse(ctx, &pk, p.data(), 33) &&
        ::secp256k1_ec_pubkey_tweak_mul(ctx, &pk, b))
      terms.push_back(pk);
    to_bytes(s, b);
    if (s != 0 && ::secp256k1_ec_pubkey_create(ctx, &pk, b)) terms.push_back(pk);
    encoded out(33, 0);
    if (terms.empty()) return out;
    const ::secp256k1_pubkey* ins[2] = {&terms[0], terms.size() > 1 ? &terms[1] : nullptr};
    size_t len = 33;
    if (::secp256k1_ec_pubkey_combine(ctx, &pk, ins, terms.size()))
      ::secp256k1_ec_pubkey_serialize(ctx, out.data(), &len, &pk, SECP256K1_EC_COMPRESSED);
    return out;
  }

  static encoded ours(const public_affine& p, const big& e, const big& s) {
    unsigned char out[1][33];
    const jacobian r = double_mul(p, with_limbs<scalar>(e), with_limbs<scalar>(s));
    compress(&r, 1, out);
    return encoded(out[0], out[0] + 33);
  }

  // k·G as compressed bytes and as the multiplier's input.
  static encoded point_bytes(const big& k) { return library({}, 0, mod(k, order)); }
  static public_affine point_of(const encoded& bytes) {
    public_affine p;
    if (bytes[0] != 0) {
      EXPECT_TRUE(lift(bytes.data() + 1, bytes[0] & 1, p));
    }
    return p;
  }

  static ::secp256k1_context* ctx;
};
::secp256k1_context* DoubleMul::ctx = nullptr;

// Scalars at the edges of the split and of the digits: 0, 1, n − 1, λ and its neighbours,
// the halves' boundary 2^128, windows of all ones and alternating bits, and digits at the
// largest magnitude of each width (±15 for P, ±2047 for G).
std::vector<big> edge_scalars() {
  std::vector<big> v = {
      0,
      1,
      2,
      order - 1,
      order - 2,
      lambda,
      lambda + 1,
      lambda - 1,
      order - lambda,
      lambda * lambda % order,
      (order - 1) / 2,
      (order + 1) / 2,
      big(1) << 127,
      (big(1) << 128) - 1,
      big(1) << 128,
      (big(1) << 128) + 1,
      big(1) << 255,
      15,
      16,
      17,
      31,
      2047,
      2049,
      4095,
      big("0x5555555555555555555555555555555555555555555555555555555555555555"),
      big("0xAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") % order,
      big("0x8421084210842108421084210842108421084210842108421084210842108421"),
      big("0x000F000F000F000F000F000F000F000F000F000F000F000F000F000F000F000F"),
      big("0x07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF07FF")};
  return v;
}

TEST_F(DoubleMul, TheEndomorphismIsTheLibrarysMultiplicationByLambda) {
  EXPECT_EQ(boost::multiprecision::powm(lambda, 3, order), 1);
  const big b = of_limbs(beta().v);
  EXPECT_EQ(boost::multiprecision::powm(b, 3, prime), 1);
  EXPECT_NE(b, 1);
  const encoded g = point_bytes(1), lg = point_bytes(lambda);
  const public_affine pg = point_of(g);
  unsigned char want_x[32];
  to_bytes(of_limbs(pg.x.v) * b % prime, want_x);
  EXPECT_EQ(lg[0], g[0]);  // the same y
  EXPECT_EQ(0, std::memcmp(lg.data() + 1, want_x, 32));
}

TEST_F(DoubleMul, TheSplitSumsBackToTheScalarWithHalvesBelow2To128) {
  std::vector<big> es = edge_scalars();
  for (int i = 0; i < 500; ++i) es.push_back(random_256() % order);
  for (const big& e : es) {
    glv_part e1, e2;
    split_lambda(with_limbs<scalar>(e), e1, e2);
    const big k1 = of_limbs(e1.v), k2 = of_limbs(e2.v);
    EXPECT_LT(k1, big(1) << 128) << hex(e);
    EXPECT_LT(k2, big(1) << 128) << hex(e);
    const big s1 = e1.negative ? -k1 : k1, s2 = e2.negative ? -k2 : k2;
    EXPECT_EQ(mod(s1 + s2 * lambda, order), e) << hex(e);
    // Zero is never negative, so that no digit of it is read with a sign.
    EXPECT_FALSE(k1 == 0 && e1.negative) << hex(e);
    EXPECT_FALSE(k2 == 0 && e2.negative) << hex(e);
  }
}

TEST(Wnaf, DigitsAreOddBoundedSpacedAndSumToTheNumber) {
  std::vector<big> values = edge_values(order);
  for (int i = 0; i < 100; ++i) values.push_back(random_256());
  for (int w : {2, 4, 5, 12, 16}) {
    for (const big& v : values) {
      SCOPED_TRACE("w = " + std::to_string(w) + ", v = " + hex(v));
      uint64_t limbs[4];
      to_limbs(v, limbs);
      int digits[257];
      const int length = wnaf(limbs, w, digits);
      ASSERT_LE(length, 257);
      big sum = 0;
      int last = -w;
      for (int i = length - 1; i >= 0; --i) sum = 2 * sum + digits[i];
      for (int i = 0; i < length; ++i) {
        if (digits[i] == 0) continue;
        EXPECT_NE(digits[i] % 2, 0) << i;
        EXPECT_LT(std::abs(digits[i]), 1 << (w - 1)) << i;
        EXPECT_GE(i - last, w) << i;
        last = i;
      }
      EXPECT_EQ(sum, v);
      EXPECT_TRUE(length == 0 || digits[length - 1] != 0);
      EXPECT_EQ(length == 0, v == 0);
    }
  }
}

TEST_F(DoubleMul, AgreesWithTheLibraryOnEdgeScalarsAndPoints) {
  // P = G, −G, λG, a point of unknown logarithm and infinity, against every edge e and s.
  std::vector<encoded> points = {point_bytes(1),
                                 point_bytes(order - 1),
                                 point_bytes(lambda),
                                 point_bytes(random_256() % order),
                                 {}};
  const std::vector<big> scalars = edge_scalars();
  for (const encoded& p : points) {
    const public_affine pa = p.empty() ? public_affine{} : point_of(p);
    for (const big& e : scalars)
      for (const big& s : scalars)
        ASSERT_EQ(ours(pa, e, s), library(p, e, s)) << "e " << hex(e) << ", s " << hex(s);
  }
}

TEST_F(DoubleMul, AgreesWithTheLibraryOnRandomScalarsAndReachesInfinity) {
  for (int i = 0; i < 300; ++i) {
    const big k = random_256() % order, e = random_256() % order, s = random_256() % order;
    const encoded p = point_bytes(k);
    const public_affine pa = point_of(p);
    ASSERT_EQ(ours(pa, e, s), library(p, e, s)) << hex(k) << " " << hex(e) << " " << hex(s);
    // s = −e·k puts the result at infinity; s = e·k doubles e·P in the last addition.
    const big cancel = mod(-e * k, order), twice_over = e * k % order;
    ASSERT_EQ(ours(pa, e, cancel), encoded(33, 0)) << hex(k) << " " << hex(e);
    ASSERT_EQ(ours(pa, e, twice_over), library(p, 2 * e % order, 0)) << hex(k) << " " << hex(e);
  }
  // e = 0 and s = 0 alone and together, for a finite P and for infinity.
  const encoded p = point_bytes(7);
  const public_affine pa = point_of(p);
  EXPECT_EQ(ours(pa, 0, 0), encoded(33, 0));
  EXPECT_EQ(ours(public_affine{}, 5, 0), encoded(33, 0));
  EXPECT_EQ(ours(public_affine{}, 0, 5), point_bytes(5));
  EXPECT_EQ(ours(pa, 0, 5), point_bytes(5));
  EXPECT_EQ(ours(pa, 5, 0), point_bytes(35));
}

TEST_F(DoubleMul, ABatchGivesEachTermsResultWithInfinityAnywhere) {
  std::vector<public_affine> points;
  std::vector<double_mul_term> terms;
  std::vector<encoded> want;
  for (int i = 0; i < 40; ++i) {
    const big k = random_256() % order, e = random_256() % order;
    // Every fifth result is infinity, the first one included.
    const big s = i % 5 == 0 ? mod(-e * k, order) : random_256() % order;
    const encoded p = i % 7 == 3 ? encoded{} : point_bytes(k);
    points.push_back(p.empty() ? public_affine{} : point_of(p));
    want.push_back(library(p, e, s));
    terms.push_back({nullptr, with_limbs<scalar>(e), with_limbs<scalar>(s)});
  }
  for (size_t k = 0; k < terms.size(); ++k) terms[k].p = &points[k];
  const auto out = std::make_unique<unsigned char[][33]>(terms.size());
  double_mul_batch(terms.data(), terms.size(), out.get());
  for (size_t k = 0; k < terms.size(); ++k) EXPECT_EQ(encoded(out[k], out[k] + 33), want[k]) << k;
}

TEST_F(DoubleMul, LiftingTakesExactlyThePointsTheLibraryParses) {
  std::vector<big> xs = {0, 1, 5, prime - 1, prime, prime + 1, two_256 - 1, order, order + 1};
  for (int i = 0; i < 100; ++i) xs.push_back(random_256());
  for (const big& x : xs)
    for (int odd = 0; odd < 2; ++odd) {
      unsigned char ser[33];
      ser[0] = static_cast<unsigned char>(0x02 | odd);
      to_bytes(x, ser + 1);
      ::secp256k1_pubkey pk;
      const bool theirs = ::secp256k1_ec_pubkey_parse(ctx, &pk, ser, 33);
      public_affine p;
      ASSERT_EQ(lift(ser + 1, odd, p), theirs) << hex(x) << " " << odd;
      if (!theirs) continue;
      unsigned char full[65];
      size_t len = 65;
      ::secp256k1_ec_pubkey_serialize(ctx, full, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
      unsigned char y[32];
      p.y.to_bytes(y);
      EXPECT_EQ(0, std::memcmp(full + 33, y, 32)) << hex(x) << " " << odd;
    }
}

}  // namespace
