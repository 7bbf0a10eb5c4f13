// The field arithmetic modulo p against exact integers. A field value is any 256-bit number
// standing for its residue, so every operation is fed values at and above p as well as
// below, and chains feed each result, unreduced as it comes, into the next operation.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "field.hpp"
#include "random.hpp"
#include "reference.hpp"

namespace {

using secp256k1_legacy::detail::field;
using namespace layer_reference;

big residue(const field& f) { return of_limbs(f.v) % prime; }
uint64_t mask_of(bool b) { return b ? ~uint64_t{0} : 0; }

std::vector<big> inputs() {
  std::vector<big> v = edge_values(prime);
  for (int i = 0; i < 16; ++i) v.push_back(random_256());
  return v;
}

TEST(Field, EveryOperationAgreesWithTheReferenceOnEdgeAndUnreducedInputs) {
  const std::vector<big> values = inputs();
  const uint32_t smalls[] = {0,  1,           2,
                             21, 0xFFFFFFFFu, static_cast<uint32_t>(vorn::testing::random_u64())};
  for (const big& a : values) {
    SCOPED_TRACE("a = " + hex(a));
    const field fa = with_limbs<field>(a);
    const big ra = a % prime;
    unsigned char out[32], in[32];
    fa.to_bytes(out);
    EXPECT_EQ(of_bytes(out), ra);
    EXPECT_EQ(fa.is_odd(), static_cast<uint64_t>(ra & 1));
    EXPECT_EQ(fa.zero_mask(), mask_of(ra == 0));
    to_bytes(a, in);
    field read;
    EXPECT_EQ(field::from_bytes(in, read), a < prime ? 1u : 0u);
    EXPECT_EQ(of_limbs(read.v), a);
    EXPECT_EQ(residue(-fa), mod(-ra, prime));
    EXPECT_EQ(residue(fa.square()), ra * ra % prime);
    EXPECT_EQ(residue(fa.inverse()), inverse(ra, prime));
    field root;
    const big want_root = boost::multiprecision::powm(ra, (prime + 1) / 4, prime);
    EXPECT_EQ(fa.sqrt(root), mask_of(want_root * want_root % prime == ra));
    EXPECT_EQ(residue(root), want_root);
    for (uint32_t k : smalls) EXPECT_EQ(residue(mul_small(fa, k)), ra * k % prime) << k;
    for (const big& b : values) {
      const field fb = with_limbs<field>(b);
      const big rb = b % prime;
      EXPECT_EQ(residue(fa + fb), (ra + rb) % prime) << "+ " << hex(b);
      EXPECT_EQ(residue(fa - fb), mod(ra - rb, prime)) << "- " << hex(b);
      EXPECT_EQ(residue(fa * fb), ra * rb % prime) << "* " << hex(b);
      // With a and b both near 2^256 the two products sum past 2^512.
      EXPECT_EQ(residue(mul_sum(fa, fb, fb, fa)), 2 * ra * rb % prime) << "a·b + b·a " << hex(b);
      EXPECT_EQ(residue(mul_sum(fa, fa, fb, fb)), (ra * ra + rb * rb) % prime)
          << "a² + b² " << hex(b);
      EXPECT_EQ(equal_mask(fa, fb), mask_of(ra == rb)) << "== " << hex(b);
    }
  }
}

TEST(Field, SmallMultiplesCarryOutOfEveryLimb) {
  // a·k carries out of limb i when limb i times k ends just below a multiple of 2^64 and the
  // high word of the limb below it is k - 1: limb i = floor((k - 1)·2^64 / k), the limbs
  // below all ones. At the top limb that carry belongs in the fold.
  const uint64_t ones = ~uint64_t{0};
  for (uint32_t k :
       {3u, 21u, 977u, 0xFFFFFFFFu, static_cast<uint32_t>(vorn::testing::random_u64() | 1)}) {
    const uint64_t w = static_cast<uint64_t>(((static_cast<unsigned __int128>(k - 1) << 64) / k));
    for (int limb = 1; limb < 4; ++limb)
      for (uint64_t above : {uint64_t{0}, ones}) {
        uint64_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = i < limb ? ones : i == limb ? w : above;
        const big a = of_limbs(v);
        EXPECT_EQ(residue(mul_small(with_limbs<field>(a), k)), a * k % prime)
            << hex(a) << " * " << k;
      }
  }
}

TEST(Field, ChainsOfMixedOperationsFollowTheReferenceAtEveryStep) {
  const std::vector<big> edges = edge_values(prime);
  auto& rng = vorn::testing::random_source();
  auto fresh = [&] { return rng() % 2 ? edges[rng() % edges.size()] : random_256(); };
  field f[4];
  big want[4];
  for (int i = 0; i < 4; ++i) {
    big x = fresh();
    f[i] = with_limbs<field>(x);
    want[i] = x % prime;
  }
  const char* names[] = {"+",         "-",       "*",    "square",  "negate",
                         "mul_small", "inverse", "load", "mul_sum", "sqrt"};
  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 10), d = static_cast<int>(rng() % 4);
    const int x = static_cast<int>(rng() % 4), y = static_cast<int>(rng() % 4);
    const uint32_t k = static_cast<uint32_t>(rng());
    switch (op) {
      case 0:
        f[d] = f[x] + f[y], want[d] = (want[x] + want[y]) % prime;
        break;
      case 1:
        f[d] = f[x] - f[y], want[d] = mod(want[x] - want[y], prime);
        break;
      case 2:
        f[d] = f[x] * f[y], want[d] = want[x] * want[y] % prime;
        break;
      case 3:
        f[d] = f[x].square(), want[d] = want[x] * want[x] % prime;
        break;
      case 4:
        f[d] = -f[x], want[d] = mod(-want[x], prime);
        break;
      case 5:
        f[d] = mul_small(f[x], k), want[d] = want[x] * k % prime;
        break;
      case 6:
        f[d] = f[x].inverse(), want[d] = inverse(want[x], prime);
        break;
      case 7: {
        big v = fresh();
        f[d] = with_limbs<field>(v), want[d] = v % prime;
        break;
      }
      case 8:
        f[d] = mul_sum(f[x], f[y], f[y], f[d]), want[d] = (want[x] + want[d]) * want[y] % prime;
        break;
      default: {
        field root;
        (void)f[x].sqrt(root);
        f[d] = root, want[d] = boost::multiprecision::powm(want[x], (prime + 1) / 4, prime);
      }
    }
    ASSERT_EQ(residue(f[d]), want[d]) << "step " << step << ": " << names[op] << " of r" << x
                                      << ", r" << y << " (k = " << k << ")";
  }
}

}  // namespace
