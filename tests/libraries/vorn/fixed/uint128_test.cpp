/*
 * Checks a 128-bit unsigned integer made of two 64-bit words: widening, wrapping arithmetic,
 * ordering, narrowing to 64 bits, division, decimal text and the round trip through vorn::bigint.
 * The two-argument constructor takes the high word first, so uint128(1, 0) is 2^64. Many expected
 * values are spelled out in that form, which pins down carries and borrows between the words. The
 * tests share no state and can run in any order.
 */
#include <vorn/uint128.hpp>

#include <cstddef>
#include <type_traits>

#include <gtest/gtest.h>

#include <vorn/core/bigint.hpp>

namespace {

using vorn::uint128;

constexpr uint64_t ones = ~uint64_t(0);

// A plain two-word value, high word first, usable in constant expressions.
static_assert(sizeof(uint128) == 16 && std::is_trivially_copyable_v<uint128>);
// With hi at offset 0, the bytes on a little-endian machine are not those of a native 128-bit
// integer: copying one over the other would swap the words.
static_assert(offsetof(uint128, hi) == 0 && offsetof(uint128, lo) == 8);
// Evaluated by the compiler, so construction, multiplication, division and comparison must all
// stay usable in constant expressions.
static_assert(uint128(3) * uint128(1000000000000000000ull) / uint128(3) ==
              uint128(1000000000000000000ull));

// Every integer type widens with its sign: zero of any type is zero, a negative fills the
// high word with ones.
TEST(Uint128, ConstructionFromEachIntegerType) {
  const struct {
    uint128 value;
    uint128 expected;
    const char* what;
  } cases[] = {
      {uint128(-1), uint128(ones, ones), "int32_t -1"},
      {uint128(0), uint128(), "int32_t 0"},
      {uint128(int64_t{0}), uint128(), "int64_t 0"},
      {uint128(int64_t{-2}), uint128(ones, ones - 1), "int64_t -2"},
      {uint128(INT64_MIN), uint128(ones, uint64_t(1) << 63), "int64_t minimum"},
      {uint128(short{0}), uint128(), "short 0"},
      {uint128(short{-1}), uint128(ones, ones), "short -1"},
      {uint128(short{32767}), uint128(0, 32767), "short maximum"},
      {uint128(int8_t{-128}), uint128(ones, ~uint64_t(127)), "int8_t minimum"},
      {uint128(7u), uint128(0, 7), "unsigned 7"},
      {uint128(ones), uint128(0, ones), "uint64_t maximum"},
      {uint128(uint16_t{65535}), uint128(0, 65535), "uint16_t maximum"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(Uint128, ConstructionAndWrappingArithmetic) {
  uint128 max(-1);
  EXPECT_EQ(++max, uint128(0));
  // The low word wraps to 0 and the carry must reach the high word.
  uint128 carry(0, ones);
  EXPECT_EQ(++carry, uint128(1, 0));
  EXPECT_EQ(uint128(0, ones) + uint128(0, 1), uint128(1, 0));
  // 5 - 7 is -2 modulo 2^128: the borrow fills the high word and leaves 2^64 - 2 in the low one.
  EXPECT_EQ(uint128(5) - uint128(7), uint128(ones, ones - 1));
  EXPECT_EQ(-uint128(0), uint128(0));
  EXPECT_EQ(-uint128(1), uint128(-1));
  // Doubling 2^128 - 1 gives 2^129 - 2, which wraps to 2^128 - 2.
  EXPECT_EQ(uint128(ones, ones) + uint128(ones, ones), uint128(ones, ones - 1));
}

TEST(Uint128, ComparesHighWordFirst) {
  // The words order the two values in opposite ways, so a comparison that let the low word decide
  // would fail here.
  EXPECT_FALSE(uint128(1, 0) < uint128(0, ones));
  EXPECT_TRUE(uint128(0, ones) < uint128(1, 0));
  EXPECT_TRUE(uint128(1) < uint128(2));
  EXPECT_TRUE(uint128(1, 0) > uint128(0, ones));
  EXPECT_TRUE(uint128(3, 4) <= uint128(3, 4));
  EXPECT_TRUE(uint128(3, 4) >= uint128(3, 4));
  EXPECT_FALSE(uint128(3, 4) < uint128(3, 4));
}

TEST(Uint128, ToUint64RefusesTwoToThe64) {
  EXPECT_EQ(uint128(0, ones).to_uint64(), 18446744073709551615ull);
  try {
    (void)uint128(1, 0).to_uint64();
    FAIL() << "no exception";
  } catch (const vorn::assert_exception& e) {
    EXPECT_EQ(e.code(), 10);
    ASSERT_EQ(e.get_log().size(), 1u);
    // The expected text carries the condition itself, so rewording the check in to_uint64 changes
    // this result.
    EXPECT_EQ(e.get_log()[0].get_format(), "hi == 0: ");
    EXPECT_EQ(e.get_log()[0].get_context().method(), "to_uint64");
    EXPECT_EQ(e.get_log()[0].get_context().level(), 4);
    EXPECT_EQ(e.get_log()[0].get_data().size(), 0u);
  }
}

TEST(Uint128, ProductQuotientRemainder) {
  const uint128 scale(1000000000000000000ull);
  const uint128 big = uint128(ones) * scale;  // the fixed-point value of 2^64 - 1
  // 10^18 is below 2^60, so the product stays below 2^124 and nothing has wrapped before the
  // division.
  EXPECT_EQ(big / scale, uint128(ones));
  EXPECT_EQ(big % scale, uint128(0));
  EXPECT_EQ((big + uint128(17)) % scale, uint128(17));
  EXPECT_EQ(uint128(1, 0) * uint128(1, 0), uint128(0));  // 2^128 wraps to zero
  EXPECT_EQ(uint128(-1) * uint128(-1), uint128(1));
  // Dividing by 2^64 splits the value into its words: the quotient is the high word, the remainder
  // the low one.
  EXPECT_EQ(uint128(-1) / uint128(1, 0), uint128(ones));
  EXPECT_EQ(uint128(-1) % uint128(1, 0), uint128(ones));
  EXPECT_EQ(uint128(7) / uint128(1, 0), uint128(0));
  EXPECT_THROW((void)(uint128(5) / uint128(0)), vorn::exception);
  EXPECT_THROW((void)(uint128(5) % uint128(0)), vorn::exception);
}

TEST(Uint128, DecimalText) {
  const struct {
    uint128 value;
    const char* text;
  } cases[] = {
      {uint128(0), "0"},
      {uint128(1), "1"},
      {uint128(0, ones), "18446744073709551615"},
      {uint128(1, 0), "18446744073709551616"},
      {uint128(-1), "340282366920938463463374607431768211455"},
      // 10^38: a 19-digit group that is all zeros but the leading one
      {uint128(0x4b3b4ca85a86c47aull, 0x098a224000000000ull),
       "100000000000000000000000000000000000000"},
      {uint128(1000000000000000000ull) + uint128(5), "1000000000000000005"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.value), c.text);
}

TEST(Uint128, BigintConversionIsExactAndRefusesOverflow) {
  // 12 and 34 differ, so an exchange of the two words on the way would show.
  for (const uint128 v : {uint128(0), uint128(1), uint128(0, ones), uint128(-1), uint128(12, 34)}) {
    const vorn::bigint b = v;
    EXPECT_EQ(uint128(b), v);
  }
  // 2^128 is the smallest value that no longer fits.
  vorn::bigint two_to_128(1);
  two_to_128 <<= 128;
  EXPECT_THROW(uint128{two_to_128}, vorn::exception);
}

}  // namespace
