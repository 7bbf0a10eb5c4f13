#include <vorn/core/bigint.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <vorn/core/exception_base.hpp>

#include "random.hpp"

namespace {

using vorn::bigint;

// BN_hex2bn allocates the number because the pointer starts null, and this function must free it.
// The bigint outlives that free, so it cannot keep pointing into the OpenSSL number.
bigint from_hex(const std::string& hex) {
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, hex.c_str());
  bigint b(bn);
  BN_free(bn);
  return b;
}

TEST(Bigint, BytesAndOpenSslNumbersAgree) {
  const char bytes[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The two leading zero bytes do not count: nine bytes remain, the top one holding 1, which makes
  // 64 + 1 = 65 bits in two limbs.
  const bigint b(bytes, sizeof bytes);
  EXPECT_EQ(b, from_hex("010203040506070809"));
  EXPECT_EQ(b.limb_count(), 2u);
  EXPECT_EQ(b.low64(), 0x0203040506070809ull);
  EXPECT_EQ(b.bit_length(), 65u);
  EXPECT_EQ(b.bytes(), std::vector<char>(bytes + 2, bytes + sizeof bytes));
  EXPECT_EQ(bigint(bytes, 2), bigint());
  EXPECT_TRUE(bigint().bytes().empty());
  EXPECT_EQ(bigint(static_cast<const bignum_st*>(nullptr)), bigint());

  // A 32-byte digest against the P-256 group order: greater, equal, smaller.
  const bigint order = from_hex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
  std::vector<char> digest = order.bytes();
  EXPECT_FALSE(bigint(digest.data(), digest.size()) > order);
  // The last byte goes from 0x51 to 0x52, one above the order. Lowering the first byte to 0xFE
  // then outweighs that.
  digest.back()++;
  EXPECT_TRUE(bigint(digest.data(), digest.size()) > order);
  digest.front()--;
  EXPECT_TRUE(bigint(digest.data(), digest.size()) < order);
}

TEST(Bigint, OperandMayBeTheValueItself) {
  bigint x = from_hex("123456789ABCDEF0123456789ABCDEF0FF");
  const bigint original = x;
  // The operand changes while the result is being written, so the operators must not read it after
  // overwriting their own limbs.
  x *= x;
  EXPECT_EQ(x, from_hex("14B66DC33F6ACDCA878D6495A927AB97153BC425D8532FEEA264CD536E965231E01"));
  x /= original;
  EXPECT_EQ(x, original);
  x += x;
  x /= x;
  EXPECT_EQ(x, bigint(1));
  x %= x;
  EXPECT_EQ(x, bigint());
}

TEST(Bigint, LargeValuesMoveToTheHeapAndBack) {
  bigint big(1);
  big <<= 1000;  // 16 limbs, past the inline storage
  bigint copy = big;
  bigint moved = std::move(copy);
  EXPECT_EQ(moved, big);
  moved *= big;
  // 2^1000 squared is 2^2000, which takes 2001 bits. Dividing by 2^1000 and shifting right by 990
  // leaves 2^10 = 1024.
  EXPECT_EQ(moved.bit_length(), 2001u);
  moved /= big;
  EXPECT_EQ(moved, big);
  moved >>= 990;
  EXPECT_EQ(moved, bigint(1024));
  moved = big;
  EXPECT_EQ(moved, big);
  moved = bigint(5);
  EXPECT_EQ(moved, bigint(5));
}

// A value moved from, on the heap or inline, by construction or assignment, is usable again
// and grows on a block of its own: nothing of it is shared with the value that took it. One
// that was on the heap is left zero.
TEST(Bigint, MovedFromValuesAreUsableAgain) {
  bigint big(1);
  big <<= 1000;
  for (int by_assignment = 0; by_assignment < 2; ++by_assignment) {
    for (bigint source : {big, bigint(77)}) {
      SCOPED_TRACE(testing::Message() << source.bit_length() << " bits, by "
                                      << (by_assignment ? "assignment" : "construction"));
      const bigint original = source;
      std::optional<bigint> made;
      if (by_assignment) {
        made.emplace(3);
        *made <<= 700;  // on the heap too, so that assignment frees a block of its own
        *made = std::move(source);
      } else {
        made.emplace(std::move(source));
      }
      bigint& taker = *made;
      EXPECT_EQ(taker, original);
      if (original.bit_length() > 512) {
        EXPECT_EQ(source, bigint());
      }
      source = bigint(5);
      source <<= 900;
      source *= source;  // 25 * 2^1800
      EXPECT_EQ(source.bit_length(), 1805u);
      source = taker;
      EXPECT_EQ(source, original);
      EXPECT_EQ(taker, original);
    }
  }
}

// Long division against OpenSSL's: dividends and divisors of one to several limbs, with top
// limbs of every width, so that the normalizing shift takes its zero and nonzero values.
TEST(Bigint, QuotientsAndRemaindersAgreeWithOpenSsl) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *a = BN_new(), *b = BN_new(), *q = BN_new(), *r = BN_new();
  ASSERT_TRUE(ctx && a && b && q && r);
  auto draw = [](BIGNUM* into, size_t max_bytes) {
    std::vector<unsigned char> v(1 + vorn::testing::random_u64() % max_bytes);
    vorn::testing::random_bytes(v.data(), v.size());
    // A top byte of every width; and now and then a whole top limb of ones.
    v[0] >>= vorn::testing::random_u64() % 8;
    const size_t top = v.size() % 8 ? v.size() % 8 : 8;
    if (vorn::testing::random_u64() % 8 == 0) std::fill(v.begin(), v.begin() + long(top), 0xff);
    if (v[0] == 0) v[0] = 1;
    BN_bin2bn(v.data(), static_cast<int>(v.size()), into);
  };
  for (int i = 0; i < 2000; ++i) {
    draw(a, 64);
    draw(b, 40);
    ASSERT_EQ(BN_div(q, r, a, b, ctx), 1);
    bigint quotient(a), remainder(a);
    quotient /= bigint(b);
    remainder %= bigint(b);
    ASSERT_EQ(quotient, bigint(q)) << BN_bn2hex(a) << " / " << BN_bn2hex(b);
    ASSERT_EQ(remainder, bigint(r)) << BN_bn2hex(a) << " % " << BN_bn2hex(b);
  }
  BN_free(a);
  BN_free(b);
  BN_free(q);
  BN_free(r);
  BN_CTX_free(ctx);
}

TEST(Bigint, DivisionByZeroThrows) {
  bigint x(5);
  EXPECT_THROW(x /= bigint(), vorn::exception);
  EXPECT_THROW(x %= bigint(), vorn::exception);
  // The zero check has to come before x is modified.
  EXPECT_EQ(x, bigint(5));
}

}  // namespace
