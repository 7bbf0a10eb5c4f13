/*
 * Converts uint128 to and from bigint as two 64-bit limbs, and to the decimal text that the stream
 * operator and the division error print.
 */
#include <vorn/uint128.hpp>

#include <charconv>
#include <cstring>
#include <ostream>

#include <vorn/core/bigint.hpp>

namespace vorn {

uint128::uint128(const bigint& b) {
  if (b.limb_count() > 2)
    VORN_THROW_EXCEPTION(exception, "overflow: a number of ${bits} bits does not fit in a uint128",
                         ("bits", b.bit_length()));
  hi = b.limb(1);
  lo = b.limb(0);
}

uint128::operator bigint() const {
  const uint64_t limbs[2] = {lo, hi};
  return bigint::from_limbs(limbs, 2);
}

uint128::operator std::string() const {
  char buf[40];
  char* const end = buf + sizeof buf;
  char* p = end;
  native_type v = native();
  // Groups of 19 digits, lowest first, until what is left fits a word.
  constexpr uint64_t group = 10000000000000000000ull;
  // Here v is at least 2^64, above 10^19, so a nonzero quotient remains and the zeros padding a
  // group are never leading ones. 2^64 itself gives the group 8446744073709551616 and leaves 1.
  // The largest value takes two groups and a 3, 39 digits in all.
  while (v >> 64) {
    uint64_t rest = static_cast<uint64_t>(v % group);
    v /= group;
    for (int i = 0; i < 19; ++i, rest /= 10) *--p = static_cast<char>('0' + rest % 10);
  }
  char digits[20];
  const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(v));
  const size_t n = static_cast<size_t>(r.ptr - digits);
  p -= n;
  std::memcpy(p, digits, n);
  return std::string(p, end);
}

void uint128::throw_division_by_zero(uint128 dividend) {
  VORN_THROW_EXCEPTION(exception, "cannot divide ${dividend} by zero",
                       ("dividend", std::string(dividend)));
}

std::ostream& operator<<(std::ostream& os, const uint128& v) { return os << std::string(v); }

}  // namespace vorn
