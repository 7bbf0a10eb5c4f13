// The arithmetic modulo the group order n against exact integers. A scalar is always below n,
// so the operations are fed every value below n at which a carry or a fold turns (those near
// n, near 2^256 - n and near 2^256 - 2^129, where the product's last fold carries), and the
// readers every 256-bit number, at and above n too.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "random.hpp"
#include "reference.hpp"
#include "scalar.hpp"

namespace {

using secp256k1_legacy::detail::scalar;
using namespace layer_reference;

// Reads the limbs directly, not through to_bytes, so the arithmetic checks don't depend on the
// byte conversion. A result left at or above the order doesn't match its reduced reference.
big value(const scalar& s) { return of_limbs(s.v); }

// Edge values at or above the order are dropped, because the operations take only reduced
// operands; the 16 random ones are reduced instead, so none is lost.
std::vector<big> reduced_inputs() {
  std::vector<big> v;
  for (const big& x : edge_values(order))
    if (x < order) v.push_back(x);
  for (int i = 0; i < 16; ++i) v.push_back(random_256() % order);
  return v;
}

TEST(Scalar, ReadingTakesExactlyTheNumbersBelowTheOrder) {
  std::vector<big> all = edge_values(order);
  for (const big& x : edge_values(prime)) all.push_back(x);
  for (int i = 0; i < 16; ++i) all.push_back(random_256());
  for (const big& x : all) {
    SCOPED_TRACE(hex(x));
    unsigned char in[32], out[32];
    to_bytes(x, in);
    scalar s;
    EXPECT_EQ(scalar::from_bytes(in, s), x < order);
    // A refused read must leave s zero, not partly loaded. For x = order + 1, from_bytes returns
    // false and s is 0, while from_bytes_mod gives 1.
    EXPECT_EQ(value(s), x < order ? x : big(0));
    EXPECT_EQ(value(scalar::from_bytes_mod(in)), x % order);
    scalar::from_bytes_mod(in).to_bytes(out);
    EXPECT_EQ(of_bytes(out), x % order);
  }
}

TEST(Scalar, EveryOperationAgreesWithTheReferenceNearTheOrder) {
  const std::vector<big> values = reduced_inputs();
  for (const big& a : values) {
    SCOPED_TRACE("a = " + hex(a));
    const scalar sa = with_limbs<scalar>(a);
    // mod stands in for % wherever the exact integer can be negative: with a = 0 and b = 1, a - b
    // is -1 and the expected scalar is order - 1.
    EXPECT_EQ(value(-sa), mod(-a, order));
    EXPECT_EQ(value(sa.inverse()), inverse(a, order));
    EXPECT_EQ(sa.is_zero(), a == 0);
    EXPECT_EQ(sa.zero_mask(), a == 0 ? ~uint64_t{0} : 0);
    // Runs over ordered pairs, a with itself included, so squaring, doubling, a - a and both
    // operand orders are covered.
    for (const big& b : values) {
      const scalar sb = with_limbs<scalar>(b);
      EXPECT_EQ(value(sa + sb), (a + b) % order) << "+ " << hex(b);
      EXPECT_EQ(value(sa - sb), mod(a - b, order)) << "- " << hex(b);
      EXPECT_EQ(value(sa * sb), a * b % order) << "* " << hex(b);
      EXPECT_EQ(sa == sb, a == b) << "== " << hex(b);
      EXPECT_EQ(value(scalar::select(1, sa, sb)), a);
      EXPECT_EQ(value(scalar::select(0, sa, sb)), b);
    }
  }
}

// Results become the operands of later steps, and d may equal x or y, so writing over an operand
// is tested too.
TEST(Scalar, ChainsOfMixedOperationsFollowTheReferenceAtEveryStep) {
  const std::vector<big> edges = reduced_inputs();
  auto& rng = vorn::testing::random_source();
  auto fresh = [&] { return rng() % 2 ? edges[rng() % edges.size()] : random_256() % order; };
  scalar s[4];
  big want[4];
  for (int i = 0; i < 4; ++i) {
    want[i] = fresh();
    s[i] = with_limbs<scalar>(want[i]);
  }
  const char* names[] = {"+", "-", "*", "negate", "inverse", "load"};
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 6), d = static_cast<int>(rng() % 4);
    const int x = static_cast<int>(rng() % 4), y = static_cast<int>(rng() % 4);
    switch (op) {
      case 0:
        // s and want are separate arrays, so want[x] still holds the old operand when d equals x.
        s[d] = s[x] + s[y], want[d] = (want[x] + want[y]) % order;
        break;
      case 1:
        s[d] = s[x] - s[y], want[d] = mod(want[x] - want[y], order);
        break;
      case 2:
        s[d] = s[x] * s[y], want[d] = want[x] * want[y] % order;
        break;
      case 3:
        s[d] = -s[x], want[d] = mod(-want[x], order);
        break;
      case 4:
        s[d] = s[x].inverse(), want[d] = inverse(want[x], order);
        break;
      default:
        // Fresh loads keep the chain varied: x == y in a subtraction gives zero, which products
        // would then spread.
        want[d] = fresh(), s[d] = with_limbs<scalar>(want[d]);
    }
    // Stops at the first mismatch, since later steps would inherit the wrong value.
    ASSERT_EQ(value(s[d]), want[d])
        << "step " << step << ": " << names[op] << " of s" << x << ", s" << y;
  }
}

}  // namespace
