// The P-256 arithmetic on its own, against OpenSSL's generic calls.
#include "r1_test.hpp"

#include <vector>

namespace {

using namespace r1_test;
namespace detail = vorn::crypto::r1::detail;

// Values from the edges of the range and random ones, which random_below draws from 0 to m - 1, go
// through a detail function and the matching OpenSSL call. Whether each side succeeded is asserted
// first, and results are compared only when both did, as a refused call leaves nothing to compare.
// Failures are expected here, so the comparing tests empty OpenSSL's error queue after each pair
// of calls.
bn random_below(const BIGNUM* m) {
  bn r;
  EXPECT_TRUE(BN_rand_range(r, m));
  return r;
}

// Works on a copy, so a stays as it was; a must be at least w or the result is negative.
bn minus(const BIGNUM* a, unsigned long w) {
  bn r;
  BN_copy(r, a);
  BN_sub_word(r, w);
  return r;
}

std::string hex_of(const BIGNUM* b) {
  char* h = BN_bn2hex(b);
  // BN_bn2hex allocates its text, so it is copied before being freed.
  std::string s(h);
  OPENSSL_free(h);
  return s;
}

TEST(R1Arith, InverseAgreesWithOpenSslModuloTheOrderAndThePrime) {
  vorn::bn_ctx ctx(BN_CTX_new());
  for (const bn& m : {order(), field_prime()}) {
    // m - 1 is its own inverse, and the inverse of m - 2 is (m - 1) / 2: modulo 7, 5 * 3 = 15 = 1.
    std::vector<bn> values = {bn("1"), bn("2"), minus(m, 1), minus(m, 2)};
    for (int i = 0; i < 200; ++i) values.push_back(random_below(m));
    for (const bn& a : values) {
      SCOPED_TRACE(hex_of(a));
      bn ours, theirs;
      const bool inverted = detail::inverse_public(ours, a, m);
      const bool expected = BN_mod_inverse(theirs, a, m, ctx) != nullptr;
      ERR_clear_error();
      ASSERT_EQ(inverted, expected);
      if (inverted) {
        EXPECT_EQ(BN_cmp(ours, theirs), 0);
      }
    }
  }
}

// These have a test of their own because OpenSSL's call is more lenient: it would reduce n + 1 to
// 1 and invert that.
TEST(R1Arith, InverseRefusesWhatItDoesNotHandle) {
  const bn n = order();
  bn n_plus_1(n);
  BN_add_word(n_plus_1, 1);
  bn negative("1");
  BN_set_negative(negative, 1);
  bn even(n);
  BN_add_word(even, 1);
  // Adding 1 makes this modulus odd, so its 257 bits are the reason to refuse it, not evenness.
  bn wide("1" + std::string(64, '0'));  // 2^256
  BN_add_word(wide, 1);
  const std::vector<std::pair<std::string, std::pair<bn, bn>>> cases = {
      {"zero", {bn("0"), n}},
      {"the modulus", {n, n}},
      {"above the modulus", {n_plus_1, n}},
      {"negative", {negative, n}},
      {"even modulus", {bn("3"), even}},
      {"modulus over 256 bits", {bn("3"), wide}},
  };
  for (const auto& [name, c] : cases) {
    bn out;
    EXPECT_FALSE(detail::inverse_public(out, c.first, c.second)) << name;
  }
}

TEST(R1Arith, SquareRootAgreesWithOpenSsl) {
  vorn::bn_ctx ctx(BN_CTX_new());
  const bn p = field_prime();
  // p ≡ 3 (mod 4), so −1 is no square, nor is −r² for any r ≠ 0. The limbs' edges: words
  // of all ones and zeros, the top bit, and the neighbours of p.
  std::vector<bn> values = {bn("0"),
                            bn("1"),
                            bn("4"),
                            minus(p, 1),
                            minus(p, 2),
                            minus(p, 4),
                            bn("1" + std::string(64, '0')),  // 2^256, above p
                            bn("8" + std::string(63, '0')),
                            bn("FFFFFFFFFFFFFFFF"),
                            bn("FFFFFFFFFFFFFFFF" + std::string(16, '0')),
                            bn("FFFFFFFF00000000FFFFFFFFFFFFFFFF" + std::string(32, '0'))};
  for (int i = 0; i < 100; ++i) {
    const bn r = random_below(p);
    bn square, non_square;
    BN_mod_sqr(square, r, p, ctx);
    BN_mod_sub(non_square, p, square, p, ctx);
    values.push_back(square);
    values.push_back(non_square);
    values.push_back(random_below(p));
  }
  int roots = 0, refusals = 0;
  for (const bn& v : values) {
    SCOPED_TRACE(hex_of(v));
    bn ours, theirs;
    const bool rooted = detail::p256_sqrt(ours, v);
    // Only values below p are read.
    const bool expected = BN_cmp(v, p) < 0 && BN_mod_sqrt(theirs, v, p, ctx) != nullptr;
    ERR_clear_error();
    ASSERT_EQ(rooted, expected);
    if (rooted) {
      // A square other than 0 has two roots, r and p - r. Both sides must pick the same one, so a
      // root of the other sign fails.
      EXPECT_EQ(BN_cmp(ours, theirs), 0);
    }
    (rooted ? roots : refusals)++;
  }
  // The loop alone puts in 100 squares and 100 non-squares, and the fixed values add to both, so
  // neither outcome can go untested.
  EXPECT_GT(roots, 100);
  EXPECT_GT(refusals, 100);
}

TEST(R1Arith, DecompressionAgreesWithOpenSsl) {
  vorn::bn_ctx ctx(BN_CTX_new());
  const bn p = field_prime();
  std::vector<bn> xs = {bn("0"), bn("1"), minus(p, 1)};
  for (int i = 0; i < 50; ++i) xs.push_back(random_below(p));
  for (const bn& x : xs) {
    // p is odd, so y and p - y differ in parity and the two rounds ask for both points of an x.
    for (int parity = 0; parity < 2; ++parity) {
      SCOPED_TRACE(hex_of(x) + " parity " + std::to_string(parity));
      vorn::ec_point ours(EC_POINT_new(group())), theirs(EC_POINT_new(group()));
      const bool found = detail::p256_set_compressed(group(), ours, x, parity, ctx);
      const bool expected = EC_POINT_set_compressed_coordinates(group(), theirs, x, parity, ctx);
      ERR_clear_error();
      ASSERT_EQ(found, expected);
      if (found) {
        // EC_POINT_cmp gives 0 for equal, 1 for different and -1 for an error, so 0 rules out
        // both.
        EXPECT_EQ(EC_POINT_cmp(group(), ours, theirs, ctx), 0);
      }
    }
  }
}

}  // namespace
