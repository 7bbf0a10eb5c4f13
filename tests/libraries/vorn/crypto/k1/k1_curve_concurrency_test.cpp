// Threads that start together each ask first for the cached secp256k1 group, order and half
// order, and derive child keys with them: each static must be built once, and every thread
// must read the same finished value.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "race.hpp"

#include <vorn/crypto/k1.hpp>
#include <vorn/crypto/k1_curve.hpp>

namespace {

using namespace vorn::ecc;

TEST(K1CurveConcurrency, CachedGroupAndOrdersFromManyThreadsAtOnce) {
  const vorn::sha256 n("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
  const vorn::sha256 half("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");
  const int threads = 8;
  std::vector<const void*> groups(threads), orders(threads), halves(threads);
  std::vector<int> children_agree(threads, 0);
  vorn::testing::race(threads, [&](int i) {
    // Half the threads start with the orders, half with the group.
    if (i % 2) orders[i] = &detail::get_curve_order();
    groups[i] = static_cast<const EC_GROUP*>(detail::get_curve());
    halves[i] = &detail::get_half_curve_order();
    orders[i] = &detail::get_curve_order();
    const private_key key =
        private_key::regenerate(vorn::sha256::hash("parent " + std::to_string(i)));
    const vorn::sha256 offset = vorn::sha256::hash("offset " + std::to_string(i));
    children_agree[i] = key.child(offset).get_public_key() == key.get_public_key().child(offset);
  });
  for (int i = 0; i < threads; ++i) {
    EXPECT_NE(groups[i], nullptr);
    EXPECT_EQ(groups[i], groups[0]) << "thread " << i;
    EXPECT_EQ(orders[i], orders[0]) << "thread " << i;
    EXPECT_EQ(halves[i], halves[0]) << "thread " << i;
    EXPECT_TRUE(children_agree[i]) << "thread " << i;
  }
  EXPECT_EQ(*static_cast<const vorn::sha256*>(orders[0]), n);
  EXPECT_EQ(*static_cast<const vorn::sha256*>(halves[0]), half);
}

}  // namespace
