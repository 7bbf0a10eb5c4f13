/*
 * Checks a decimal type that keeps its value as an unsigned 128-bit count of 10^-18 units, from
 * text to raw count, through arithmetic, and back to text, stream and variant. Most expectations
 * are raw counts built by uint128 multiplication, so parsing is not judged by the printer or the
 * reverse. Excess digits and remainders are truncated, not rounded. Failures come in two kinds
 * that the tests keep apart: an assertion for malformed text, a zero divisor or a narrowing that
 * does not fit, and a plain vorn::exception for a parsed, multiplied or divided value above the
 * largest.
 */
#include <vorn/fixed_real.hpp>

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vorn::fixed_real;
using vorn::uint128;

// In raw units e18 is 1 and e17 is 0.1. A uint64_t holds only a little over 18 * e18, so larger
// expectations are multiplied as uint128.
constexpr uint64_t e17 = 100000000000000000ull;
constexpr uint64_t e18 = 1000000000000000000ull;
constexpr uint64_t ones = ~uint64_t(0);
// The raw count 2^128 - 1 with the point set 18 digits from the right.
const std::string max_text = "340282366920938463463.374607431768211455";

uint128 fixed_of(const std::string& text) { return fixed_real(text).fixed; }

// A floating-point value would lose its fraction on the way in (2.99 would hold 2), so it is
// refused at compile time, in every form; integers of every width and text still convert.
static_assert(!std::is_constructible_v<fixed_real, float>);
static_assert(!std::is_constructible_v<fixed_real, double>);
static_assert(!std::is_constructible_v<fixed_real, long double>);
static_assert(!std::is_convertible_v<double, fixed_real>);
static_assert(std::is_convertible_v<int, fixed_real> &&
              std::is_convertible_v<uint64_t, fixed_real>);
// Text converts only when the construction is spelled out, because it can throw; integers convert
// implicitly.
static_assert(std::is_constructible_v<fixed_real, std::string> &&
              !std::is_convertible_v<std::string, fixed_real>);

TEST(FixedRealText, Parses) {
  const struct {
    std::string text;
    // In the rows uint128(1, 0) is the high word and then the low word, that is 2^64, and
    // uint128(-1) has every bit set.
    uint128 fixed;
  } cases[] = {
      {"1.5", uint128(15) * uint128(e17)},
      {".5", uint128(5 * e17)},
      {"5.", uint128(5) * uint128(e18)},
      {".", uint128(0)},
      {"0", uint128(0)},
      {"12abc", uint128(12) * uint128(e18)},
      {"1.2.3", uint128(12) * uint128(e17)},
      {"0.05", uint128(5) * uint128(e17 / 10)},
      {"0.000000000000000001", uint128(1)},
      {"0.0000000000000000019", uint128(1)},  // the 19th digit is dropped
      {"00000000000000000000000000042.25", uint128(4225) * uint128(e18 / 100)},
      {"7.25 and more", uint128(725) * uint128(e18 / 100)},
      {std::string("3\0.5", 4), uint128(3) * uint128(e18)},  // the text ends at a NUL
      {"18446744073709551615", uint128(ones) * uint128(e18)},
      // integer parts beyond 64 bits, up to the largest value
      {"18446744073709551616.5", uint128(1, 0) * uint128(e18) + uint128(5 * e17)},
      {max_text, uint128(-1)},
      {max_text + "9999", uint128(-1)},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_of(c.text), c.fixed) << '"' << c.text << '"';
}

TEST(FixedRealText, DropsAnyNumberOfFractionDigits) {
  // Once wrapped accumulators, then "Divide by Zero" from 64 digits on.
  for (size_t extra : {1u, 2u, 3u, 45u, 46u, 100u, 5000u}) {
    // The 17 zeros and the 7 fill all 18 places, so the raw fraction is 7. The nines after it
    // would make it 8 if the parser rounded.
    const std::string text = "2." + std::string(17, '0') + "7" + std::string(extra, '9');
    EXPECT_EQ(fixed_of(text), uint128(2) * uint128(e18) + uint128(7)) << extra << " extra digits";
  }
  EXPECT_EQ(fixed_of("0." + std::string(200, '3')), uint128(333333333333333333ull));
}

// The first character must be a digit or a point. A sign, a space or a NUL is refused here,
// although the same character later in the text merely ends the number.
TEST(FixedRealText, RefusesATextThatStartsWrong) {
  // The last text is a NUL followed by '1'. Its literal is split because "\01" would be a single
  // octal escape, and the length 2 keeps the NUL from ending the string.
  for (const std::string& text : std::vector<std::string>{"", "-1", " 1", "+1", "a1", "\xb1",
                                                          std::string("\0"
                                                                      "1",
                                                                      2)}) {
    try {
      // The braces matter: fixed_real(text); would declare a new variable named text and parse
      // nothing.
      fixed_real{text};
      FAIL() << "accepted \"" << text << '"';
    } catch (const vorn::assert_exception& e) {
      ASSERT_EQ(e.get_log().size(), 1u);
      EXPECT_EQ(e.get_log()[0].get_format(), "*c == '.': ");
      EXPECT_EQ(e.get_log()[0].get_context().method(), "fixed_real");
    }
  }
}

// The limit is on the whole value: the integer part 340282366920938463463 is still accepted with a
// fraction up to .374607431768211455.
TEST(FixedRealText, RefusesAValueAboveTheLargestAndQuotesIt) {
  for (const std::string& text : std::vector<std::string>{
           "340282366920938463464",                     // integer part one too large
           "3402823669209384634630",                    // one digit too many
           "18446744073709551616000000000000000000",    // wrapped to 0 in a 64-bit accumulator
           "340282366920938463463.374607431768211456",  // the fraction carries it over
           "99999999999999999999999999999999999999999999999999.5",
       }) {
    try {
      fixed_real{text};
      FAIL() << "accepted \"" << text << '"';
    } catch (const vorn::assert_exception&) {
      // Too large a number is well-formed text, so it must not be reported as the parser's
      // assertion.
      FAIL() << "an assertion for \"" << text << '"';
    } catch (const vorn::exception& e) {
      EXPECT_EQ(e.code(), 0);
      ASSERT_EQ(e.get_log().size(), 1u);
      EXPECT_NE(e.get_log()[0].get_message().find('"' + text + '"'), std::string::npos)
          << e.get_log()[0].get_message();
    }
  }
}

// Trailing zeros of the fraction go but the point stays, so 7 prints as "7.". Zeros after the
// point are kept: 10 raw units above 10 print as 16 zeros and a 1.
TEST(FixedRealText, WritesTheShortestFormWithAPoint) {
  const struct {
    fixed_real value;
    const char* text;
  } cases[] = {
      {fixed_real(0), "0."},
      {fixed_real(7), "7."},
      {fixed_real::from_fixed(uint128(1)), "0.000000000000000001"},
      {fixed_real::from_fixed(uint128(15) * uint128(e17)), "1.5"},
      {fixed_real::from_fixed(uint128(10) * uint128(e18) + uint128(10)), "10.00000000000000001"},
      {fixed_real(ones), "18446744073709551615."},
      {fixed_real::from_fixed(uint128(1, 0) * uint128(e18)), "18446744073709551616."},
      {fixed_real::from_fixed(uint128(-1)), max_text.c_str()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.value), c.text);
    EXPECT_EQ(fixed_real(std::string(c.value)), c.value) << c.text << " parses back";
  }
}

TEST(FixedRealArithmetic, ExactAndTruncated) {
  const fixed_real one(1), two(2), three(3);
  EXPECT_EQ(std::string(one / three), "0.333333333333333333");
  EXPECT_EQ(std::string(two / three), "0.666666666666666666");
  EXPECT_EQ(std::string(two * three), "6.");
  EXPECT_EQ(std::string(fixed_real("1.5") * fixed_real("0.1")), "0.15");
  // 10^-9 times 10^-9 is exactly one raw unit. The next product is 0.9 of a unit and truncates to
  // 0.
  EXPECT_EQ((fixed_real("0.000000001") * fixed_real("0.000000001")).fixed, uint128(1));
  EXPECT_EQ((fixed_real("0.000000001") * fixed_real("0.0000000009")).fixed, uint128(0));
  EXPECT_EQ(fixed_real("2.9").to_uint64(), 2u);
  // Subtraction does not throw below zero: the raw count wraps modulo 2^128.
  EXPECT_EQ((one - two).fixed, uint128(0) - uint128(e18));
  EXPECT_EQ(one + two, three);
  EXPECT_EQ(fixed_real(std::to_string(ones)).to_uint64(), ones);
  EXPECT_THROW((void)fixed_real::from_fixed(uint128(1, 0) * uint128(e18)).to_uint64(),
               vorn::assert_exception);
  // The largest value survives multiplication and division by one.
  const fixed_real max = fixed_real::from_fixed(uint128(-1));
  // The raw product is about 3.4 * 10^56 before it is scaled back by 10^18, so the intermediate
  // needs more than 128 bits.
  EXPECT_EQ(max * one, max);
  EXPECT_EQ(max / one, max);
  fixed_real self("1.5");
  // Operand and target are the same object here, so the operators must not overwrite it while they
  // still need it.
  self *= self;
  EXPECT_EQ(std::string(self), "2.25");
  self /= self;
  EXPECT_EQ(self, one);
}

TEST(FixedRealArithmetic, DivisionByZeroCarriesTheAssertionAndTheContext) {
  fixed_real a("4.5");
  try {
    a /= fixed_real(0);
    FAIL() << "no exception";
  } catch (const vorn::assert_exception& e) {
    EXPECT_EQ(e.code(), 10);
    const auto& log = e.get_log();
    // The first entry is the failed check; the second is added by the operator's capture and holds
    // both operands as text.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].get_format(), "o.fixed > uint128(0): Divide by Zero");
    EXPECT_EQ(log[0].get_context().level(), 4);
    EXPECT_EQ(log[0].get_context().method(), "operator/=");
    EXPECT_EQ(log[1].get_format(), "");
    EXPECT_EQ(log[1].get_context().level(), 3);
    EXPECT_EQ(log[1].get_context().method(), "operator/=");
    const auto& values = log[1].get_data();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, "*this");
    EXPECT_EQ(values[0].second.as_string(), "4.5");
    EXPECT_EQ(values[1].first, "o");
    EXPECT_EQ(values[1].second.as_string(), "0.");
  }
  // The failed division must not have stored anything in its target.
  EXPECT_EQ(std::string(a), "4.5");
}

// The limit is about 3.4 * 10^20. The rows reach 4 * 10^20 by doubling and by halving the divisor,
// 10^21 by dividing 1000 by one unit, and about 340 above the limit by the smallest factor over 1.
TEST(FixedRealArithmetic, OverflowThrowsAndLeavesTheOperandAlone) {
  const fixed_real big("200000000000000000000");
  const struct {
    fixed_real a, b;
    bool multiply;
  } cases[] = {
      {big, fixed_real(2), true},
      {fixed_real::from_fixed(uint128(-1)), fixed_real("1.000000000000000001"), true},
      {big, fixed_real("0.5"), false},
      {fixed_real(1000), fixed_real::from_fixed(uint128(1)), false},
  };
  EXPECT_EQ((fixed_real(100) / fixed_real::from_fixed(uint128(1))).fixed,
            uint128(100) * uint128(e18) * uint128(e18));  // just below the edge
  for (const auto& c : cases) {
    // A copy, so that the row keeps the original to compare with after the exception.
    fixed_real a = c.a;
    try {
      c.multiply ? a *= c.b : a /= c.b;
      FAIL() << std::string(c.a) << (c.multiply ? " * " : " / ") << std::string(c.b) << " = "
             << std::string(a);
    } catch (const vorn::assert_exception&) {
      FAIL() << "an assertion";
    } catch (const vorn::exception& e) {
      ASSERT_EQ(e.get_log().size(), 2u);
      EXPECT_EQ(e.get_log()[0].get_message(), std::string("overflow: the ") +
                                                  (c.multiply ? "product" : "quotient") +
                                                  " is above the largest fixed_real");
      EXPECT_EQ(e.get_log()[1].get_data().size(), 2u);  // the capture's "*this" and "o"
    }
    EXPECT_EQ(a, c.a);
  }
}

// Streams print the text forms.
TEST(FixedRealText, StreamsPrintTheTextForm) {
  std::ostringstream os;
  os << fixed_real("12.034") << ' ' << fixed_real(7) << ' '
     << vorn::uint128(~uint64_t(0), ~uint64_t(0));
  EXPECT_EQ(os.str(), "12.034 7. 340282366920938463463374607431768211455");
}

// A variant holds the value as text, yet an integer variant is read too. Text goes through the
// parser, so "-1" raises its assertion.
TEST(FixedRealVariant, TextBothWays) {
  vorn::variant v(fixed_real("12.034"));
  ASSERT_TRUE(v.is_string());
  EXPECT_EQ(v.get_string(), "12.034");
  EXPECT_EQ(v.as<fixed_real>(), fixed_real("12.034"));
  fixed_real out;
  from_variant(vorn::variant(uint64_t(42)), out);
  EXPECT_EQ(out, fixed_real(42));
  EXPECT_THROW(from_variant(vorn::variant("-1"), out), vorn::assert_exception);
}

}  // namespace
