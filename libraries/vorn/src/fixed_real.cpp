/*
 * Parses, prints, multiplies and divides non-negative decimals held as a 128-bit count of 10^-18
 * units, so 1.5 is stored as 1500000000000000000. The constructor builds that count from digits,
 * and split takes it apart for the string and integer conversions. Products and quotients go
 * through bigint, as their intermediate values can need more than 128 bits. Variants and streams
 * use the string form, which the constructor reads back to the same value.
 */
#include <vorn/fixed_real.hpp>

#include <charconv>
#include <cstring>
#include <ostream>

#include <vorn/core/bigint.hpp>

namespace vorn {
namespace {

constexpr uint128 max_fixed(~uint64_t(0), ~uint64_t(0));
// The largest integer part; with it only fractions up to .374607431768211455 fit.
constexpr uint128 max_integer_part = max_fixed / uint128(fixed_real::scale);
// The limit 340282366920938463463 is kept as 34028236692093846346 and a last digit 3, so the
// parser can reject a digit before appending it and the later multiplication by scale cannot wrap.
constexpr uint128 max_integer_part_tenth = max_integer_part / uint128(10);
constexpr unsigned max_integer_part_last_digit = (max_integer_part % uint128(10)).lo;

constexpr uint64_t pow10[19] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull};

// The value of a decimal digit, or 10 or more for any other byte.
inline unsigned digit_value(char c) { return static_cast<unsigned char>(c) - unsigned('0'); }

struct parts {
  uint128 integer;
  uint64_t fraction;  // below 10^18
};

// v = integer·10^18 + fraction. A 128-bit division would cost tens of nanoseconds; as
// 10^18 = 2^18·5^18, the low 18 bits are set aside and the rest is divided by 5^18 (< 2^42)
// in pieces that keep every partial dividend within 64 bits, where division by a constant
// compiles to multiplications.
inline parts split(const uint128& v) {
  if (v.hi == 0) return {uint128(v.lo / fixed_real::scale), v.lo % fixed_real::scale};
  constexpr uint64_t d = 3814697265625ull;  // 5^18
  constexpr uint64_t mask21 = (uint64_t(1) << 21) - 1;
  const uint64_t low_bits = v.lo & ((uint64_t(1) << 18) - 1);
  const uint64_t y_hi = v.hi >> 18;  // 46 bits
  const uint64_t y_lo = (v.lo >> 18) | (v.hi << 46);
  // Long division from the top: each remainder is below 2^42, which leaves room in a word for the
  // next 22, 21 and 21 bits. The quotient pieces q2, q3 and q4 stay within those same widths, so
  // they join without overlap.
  const uint64_t q1 = y_hi / d;
  uint64_t r = y_hi % d;
  uint64_t t = (r << 22) | (y_lo >> 42);
  const uint64_t q2 = t / d;
  r = t % d;
  t = (r << 21) | ((y_lo >> 21) & mask21);
  const uint64_t q3 = t / d;
  r = t % d;
  t = (r << 21) | (y_lo & mask21);
  const uint64_t q4 = t / d;
  r = t % d;
  // With r below 5^18, putting the 18 low bits back under it gives a fraction below 10^18.
  return {uint128(q1, (q2 << 42) | (q3 << 21) | q4), (r << 18) | low_bits};
}

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the 18 fractional digits of `fraction` (0 < fraction < 10^18) at `out` without
// their trailing zeros; returns the end. Dropping the zeros first saves writing them.
char* write_fraction(char* out, uint64_t fraction) {
  size_t digits = 18;
  // Steps of 16, 8, 4, 2 and 1 strip up to 17 zeros: 500000000000000000 becomes 50, then 5, while
  // digits goes 18, 2, 1. Zero would pass every test and wrap digits, hence the precondition.
  if (fraction % 10000000000000000ull == 0) fraction /= 10000000000000000ull, digits -= 16;
  if (fraction % 100000000 == 0) fraction /= 100000000, digits -= 8;
  if (fraction % 10000 == 0) fraction /= 10000, digits -= 4;
  if (fraction % 100 == 0) fraction /= 100, digits -= 2;
  if (fraction % 10 == 0) fraction /= 10, digits -= 1;
  char* const end = out + digits;
  char* p = end;
  // Digits are written backwards from the end; places left in front are significant zeros, as .05
  // leaves 5 with two digits and gives 05.
  while (fraction >= 100) {
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * (fraction % 100), 2);
    fraction /= 100;
  }
  if (fraction >= 10) {
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * fraction, 2);
  } else {
    *--p = static_cast<char>('0' + fraction);
  }
  while (p > out) *--p = '0';
  return end;
}

}  // namespace

fixed_real::fixed_real(const std::string& text) {
  const char* c = text.c_str();
  uint128 value;
  unsigned d = digit_value(*c);
  if (d < 10) {
    // Nineteen digits always fit a word; longer integer parts are checked digit by digit.
    uint64_t head = 0;
    int n = 0;
    do {
      head = head * 10 + d;
      ++c;
      ++n;
    } while ((d = digit_value(*c)) < 10 && n < 19);
    uint128 integer(head);
    for (; (d = digit_value(*c)) < 10; ++c) {
      if (integer > max_integer_part_tenth ||
          (integer == max_integer_part_tenth && d > max_integer_part_last_digit))
        VORN_THROW_EXCEPTION(exception,
                             "\"${text}\" is too large for a fixed_real: its integer part is "
                             "above ${max}",
                             ("text", text)("max", std::string(max_integer_part)));
      integer = integer * uint128(10) + uint128(d);
    }
    value = integer * uint128(scale);
  } else {
    // Without a leading digit the text must start with a point, so an empty string, a sign or a
    // space fails here.
    VORN_ASSERT(*c == '.');
  }
  if (*c == '.') {
    ++c;
    // Digits after the 18th are below the resolution and dropped.
    uint64_t fraction = 0;
    int k = 0;
    for (; k < 18 && (d = digit_value(*c)) < 10; ++c, ++k) fraction = fraction * 10 + d;
    // Missing digits count as zeros: .5 is read as 5 with k = 1 and multiplied by 10^17.
    const uint128 sum = value + uint128(fraction * pow10[18 - k]);
    // A sum below one of its terms has wrapped: 340282366920938463463.4 passes the integer check,
    // but its fraction exceeds the limit.
    if (sum < value)
      VORN_THROW_EXCEPTION(exception,
                           "\"${text}\" is too large for a fixed_real: the largest is ${max}",
                           ("text", text)("max", std::string(from_fixed(max_fixed))));
    value = sum;
  }
  fixed = value;
}

fixed_real& fixed_real::operator*=(const fixed_real& o) {
  try {
    // The raw product carries the scale twice, so one division takes it out: 1.5 * 1.5 gives
    // 2.25·10^36, then 2.25·10^18.
    bigint product = fixed;
    product *= bigint(o.fixed);
    product /= bigint(scale);
    // The check comes before the assignment, so an overflow leaves the old value in place.
    if (product.limb_count() > 2)
      VORN_THROW_EXCEPTION(exception, "overflow: the product is above the largest fixed_real");
    fixed = uint128(product);
    return *this;
  }
  VORN_CAPTURE_AND_RETHROW((*this)(o))
}

fixed_real& fixed_real::operator/=(const fixed_real& o) {
  try {
    VORN_ASSERT(o.fixed > uint128(0), "Divide by Zero");
    bigint quotient = fixed;
    // Scaling first keeps the fraction: 1 / 4 becomes 10^36 / (4·10^18) = 25·10^16, where dividing
    // first would give 0.
    quotient *= bigint(scale);
    quotient /= bigint(o.fixed);
    if (quotient.limb_count() > 2)
      VORN_THROW_EXCEPTION(exception, "overflow: the quotient is above the largest fixed_real");
    fixed = uint128(quotient);
    return *this;
  }
  VORN_CAPTURE_AND_RETHROW((*this)(o))
}

uint64_t fixed_real::to_uint64() const { return split(fixed).integer.to_uint64(); }

fixed_real::operator std::string() const {
  const parts p = split(fixed);
  // The longest text has 21 integer digits, the point and 18 fractional digits, 40 characters in
  // all.
  char buf[48];
  char* out = buf;
  if (p.integer.hi == 0) {
    out = std::to_chars(out, buf + sizeof buf, p.integer.lo).ptr;
  } else {
    const std::string integer = p.integer;
    std::memcpy(out, integer.data(), integer.size());
    out += integer.size();
  }
  *out++ = '.';
  // A whole number keeps its bare point, so 5 prints as "5." and zero as "0.".
  if (p.fraction != 0) out = write_fraction(out, p.fraction);
  return std::string(buf, out);
}

void to_variant(const fixed_real& value, variant& out) { out = std::string(value); }

void from_variant(const variant& in, fixed_real& value) { value = fixed_real(in.as_string()); }

std::ostream& operator<<(std::ostream& os, const fixed_real& v) { return os << std::string(v); }

}  // namespace vorn
