// Random operands checked against an exact reference computed with Boost's cpp_int.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/multiprecision/cpp_int.hpp>

#include <vorn/core/bigint.hpp>
#include <vorn/fixed_real.hpp>

namespace {

using boost::multiprecision::cpp_int;
using vorn::bigint;
using vorn::fixed_real;
using vorn::uint128;

constexpr uint64_t e18 = 1000000000000000000ull;
// The references hold exact integers of unlimited size. Wrapping and overflow are worked out from
// this bound and never occur in the reference itself.
const cpp_int two_to_128 = cpp_int(1) << 128;
const cpp_int scale = cpp_int(e18);

cpp_int ref(const uint128& v) { return (cpp_int(v.hi) << 64) | cpp_int(v.lo); }
uint128 from_ref(const cpp_int& c) {
  // Reducing modulo 2^128 gives the reference the same wrapping as uint128 arithmetic, so sums and
  // products can be compared without a separate overflow case.
  const cpp_int m = c % two_to_128;
  return uint128(static_cast<uint64_t>(m >> 64), static_cast<uint64_t>(m & UINT64_MAX));
}

cpp_int ref(const bigint& b) {
  cpp_int c;
  const std::vector<char> bytes = b.bytes();
  // Bytes run from the most significant down, 8 bits each. Zero has no bytes at all, and c then
  // keeps its initial zero.
  if (!bytes.empty()) import_bits(c, bytes.begin(), bytes.end(), 8, true);
  return c;
}
bigint from_ref_big(const cpp_int& c) {
  std::vector<unsigned char> bytes;
  export_bits(c, std::back_inserter(bytes), 8, true);
  return bigint(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The text form, written from the reference.
std::string ref_text(const cpp_int& fixed) {
  // Adding the scale puts a 1 in front so that leading zeros of the fraction survive: a remainder
  // of 5 * 10^16 prints as 1050000000000000000, and dropping the 1 leaves "050000000000000000".
  // The loop below strips the zeros at the end and stops at the point at the latest.
  std::string fraction = cpp_int(fixed % scale + scale).str().substr(1);
  std::string text = cpp_int(fixed / scale).str() + "." + fraction;
  while (text.back() == '0') text.pop_back();
  return text;
}

uint128 power_of_two(unsigned k) {
  // The limb is chosen first because shifting a 64-bit value by 64 or more is undefined.
  return k < 64 ? uint128(0, uint64_t(1) << k) : uint128(uint64_t(1) << (k - 64), 0);
}

// Operands that are small, word-sized, full-width, or next to the edges where carries,
// borrows and overflow begin.
uint128 pick(std::mt19937_64& rng) {
  // From 0 to 4. The cases that also subtract 2 land between two below and two above the edge,
  // wrapping around zero for the smallest ones.
  const uint128 jitter = uint128(rng() % 5);
  switch (rng() % 8) {
    case 0:
      return uint128(rng() % 1000);
    case 1:
      return uint128(rng());
    case 2:
      return uint128(rng(), rng());
    case 3:
      return power_of_two(static_cast<unsigned>(rng() % 128)) + jitter - uint128(2);
    case 4:
      return uint128(rng() % 100000) * uint128(e18) + jitter;  // whole amounts
    case 5: {
      uint128 p(1);
      // Powers from 10^0 to 10^38, the last one that fits in 128 bits.
      for (uint64_t k = rng() % 39; k; --k) p *= uint128(10);
      return p + jitter - uint128(2);
    }
    case 6: {  // a random width
      const unsigned bits = static_cast<unsigned>(rng() % 129);
      const uint128 v(rng(), rng());
      // Keeps the low bits: a width of 0 gives 0, and 128 needs no reduction.
      return bits == 128 ? v : from_ref(ref(v) % (cpp_int(1) << bits));
    }
    default: {
      static const uint128 edges[] = {
          uint128(0),    uint128(1),   uint128(-1),     uint128(-2), uint128(0, ~uint64_t(0)),
          uint128(1, 0), uint128(e18), uint128(e18 - 1)};
      return edges[rng() % std::size(edges)];
    }
  }
}

TEST(Reference, Uint128) {
  // The seed is fixed, so a failing run can be repeated.
  std::mt19937_64 rng(20261220);
  for (int i = 0; i < 100000; ++i) {
    const uint128 a = pick(rng), b = pick(rng);
    const cpp_int A = ref(a), B = ref(b);
    ASSERT_EQ(a + b, from_ref(A + B)) << a << " + " << b;
    // 2^128 is added first so the reference stays positive when b is larger than a. from_ref then
    // takes it off again if it was not needed.
    ASSERT_EQ(a - b, from_ref(A + two_to_128 - B)) << a << " - " << b;
    ASSERT_EQ(a * b, from_ref(A * B)) << a << " * " << b;
    ASSERT_EQ(a < b, A < B) << a << " < " << b;
    if (B != 0) {
      ASSERT_EQ(a / b, from_ref(A / B)) << a << " / " << b;
      ASSERT_EQ(a % b, from_ref(A % B)) << a << " % " << b;
    }
    ASSERT_EQ(std::string(a), A.str());
  }
}

TEST(Reference, FixedReal) {
  std::mt19937_64 rng(4018);
  for (int i = 0; i < 100000; ++i) {
    const fixed_real x = fixed_real::from_fixed(pick(rng)), y = fixed_real::from_fixed(pick(rng));
    const cpp_int X = ref(x.fixed), Y = ref(y.fixed);
    ASSERT_EQ((x + y).fixed, from_ref(X + Y));
    ASSERT_EQ((x - y).fixed, from_ref(X + two_to_128 - Y));

    // Multiplying before dividing keeps every digit, so the one loss is the final truncation. A
    // result of 2^128 or more must throw, and anything below must match exactly.
    const cpp_int product = X * Y / scale;
    if (product < two_to_128)
      ASSERT_EQ((x * y).fixed, from_ref(product)) << x << " * " << y;
    else
      ASSERT_THROW((void)(x * y), vorn::exception) << x << " * " << y;

    if (Y == 0) {
      // A zero divisor is an assertion, while a quotient that is too large below is checked as the
      // general exception.
      ASSERT_THROW((void)(x / y), vorn::assert_exception);
    } else {
      const cpp_int quotient = X * scale / Y;
      if (quotient < two_to_128)
        ASSERT_EQ((x / y).fixed, from_ref(quotient)) << x << " / " << y;
      else
        ASSERT_THROW((void)(x / y), vorn::exception) << x << " / " << y;
    }

    const std::string text = x;
    ASSERT_EQ(text, ref_text(X));
    // Reading the written text back must restore the count to the last unit.
    ASSERT_EQ(fixed_real(text).fixed, x.fixed) << text;
  }
}

TEST(Reference, ParsesRandomTexts) {
  std::mt19937_64 rng(77);
  const cpp_int max = two_to_128 - 1;
  auto digits = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  for (int i = 0; i < 100000; ++i) {
    // Up to 24 integer digits reach past the largest integer part (21 digits).
    const std::string integer = digits(rng() % 25);
    // One draw in three has up to 59 fraction digits, so digits past the 18th are dropped often;
    // the others have at most 18.
    const std::string fraction = digits(rng() % 3 == 0 ? rng() % 60 : rng() % 19);
    // A text without integer digits needs the point, or it could be empty or start with the suffix
    // and be refused for that instead.
    const bool point = integer.empty() || rng() % 4 != 0;
    // The "x9" tail must end the number without changing its value.
    const std::string text = integer + (point ? "." + fraction : "") + (rng() % 8 == 0 ? "x9" : "");

    // cpp_int reads a leading 0 as octal
    const size_t first = integer.find_first_not_of('0');
    cpp_int expected =
        first == std::string::npos ? cpp_int(0) : cpp_int(integer.substr(first)) * scale;
    // The fraction is padded or cut to 18 digits and read behind a 1, which avoids the octal
    // reading; the scale then takes that 1 off. For "5" this is 1500000000000000000 - 10^18 = 5 *
    // 10^17.
    if (point) expected += cpp_int("1" + (fraction + std::string(18, '0')).substr(0, 18)) - scale;
    // The whole number is compared with the limit, so a fraction that alone carries it past the
    // largest value is expected to be refused too.
    if (expected > max)
      ASSERT_THROW(fixed_real{text}, vorn::exception) << text;
    else
      ASSERT_EQ(fixed_real(text).fixed, from_ref(expected)) << text;
  }
}

// Limbs that are zero, one, all ones, a lone top bit or random, in values of 0 to 12 limbs:
// the shapes that drive long division through its corrections.
bigint pick_big(std::mt19937_64& rng) {
  std::vector<uint64_t> limbs(rng() % 13);
  for (auto& l : limbs) {
    switch (rng() % 5) {
      case 0:
        l = 0;
        break;
      case 1:
        l = 1;
        break;
      case 2:
        l = ~uint64_t(0);
        break;
      case 3:
        l = uint64_t(1) << 63;
        break;
      default:
        l = rng();
    }
  }
  return bigint::from_limbs(limbs.data(), limbs.size());
}

TEST(Reference, Bigint) {
  std::mt19937_64 rng(1255);
  for (int i = 0; i < 30000; ++i) {
    const bigint a = pick_big(rng), b = pick_big(rng);
    const cpp_int A = ref(a), B = ref(b);
    // The compound operators change r, so it is set back to a before each of them.
    bigint r = a;
    ASSERT_EQ(ref(r *= b), A * B);
    r = a;
    ASSERT_EQ(ref(r += b), A + B);
    ASSERT_EQ(a > b, A > B);
    ASSERT_EQ(a == b, A == B);
    // Shifts of 0 to 199 include whole-limb steps of 64, 128 and 192 as well as shifts that empty
    // a short value completely.
    const unsigned shift = static_cast<unsigned>(rng() % 200);
    r = a;
    ASSERT_EQ(ref(r <<= shift), A << shift);
    r = a;
    ASSERT_EQ(ref(r >>= shift), A >> shift);
    // Limbs drawn as zero may sit at the ends of a, and it must still equal the number rebuilt
    // from its bytes.
    ASSERT_EQ(from_ref_big(A), a);
    if (B != 0) {
      r = a;
      ASSERT_EQ(ref(r /= b), A / B) << A << " / " << B;
      r = a;
      ASSERT_EQ(ref(r %= b), A % B) << A << " % " << B;
    }
  }
}

TEST(Reference, BigintDividesByEveryKindOfWord) {
  // Single-limb divisors go through a reciprocal; sweep the normalized range and its edges.
  std::mt19937_64 rng(9);
  for (int i = 0; i < 20000; ++i) {
    uint64_t d;
    switch (i % 4) {
      case 0:
        // The top bit is set, so the divisor is already normalized. The next two cases stay within
        // 1023 of the lowest and the highest such value.
        d = rng() | (uint64_t(1) << 63);
        break;
      case 1:
        d = (uint64_t(1) << 63) + rng() % 1024;
        break;
      case 2:
        d = ~uint64_t(0) - rng() % 1024;
        break;
      default:
        // A random width, which leaves leading zeros to normalize away. Setting the low bit keeps
        // the divisor from being zero.
        d = (rng() >> (rng() % 64)) | 1;
    }
    // One time in four the last limb is d - 1, the largest value still below the divisor.
    const uint64_t limbs[3] = {rng(), rng(), rng() % 4 == 0 ? d - 1 : rng()};
    const bigint a = bigint::from_limbs(limbs, 3);
    bigint q = a, r = a;
    q /= bigint(d);
    r %= bigint(d);
    ASSERT_EQ(ref(q), ref(a) / d) << ref(a) << " / " << d;
    ASSERT_EQ(ref(r), ref(a) % d) << ref(a) << " % " << d;
  }
}

}  // namespace
