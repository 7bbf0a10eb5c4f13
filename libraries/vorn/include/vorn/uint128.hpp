#pragma once
// vorn::uint128: an unsigned 128-bit integer made of two 64-bit words, high word first.
//
// Arithmetic wraps modulo 2^128, as the built-in unsigned types do. Two operations check:
// `to_uint64` refuses a value of 2^64 or more, and division or remainder by zero throws.
// The product, quotient and remainder are inline so that they cost what the compiler's own
// 128-bit arithmetic costs.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include <vorn/exception.hpp>

namespace vorn {

class bigint;

namespace detail {
// Integer types that uint128 takes without a cast, beyond its two exact constructors.
template <typename T>
concept other_integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, int32_t> &&
                        !std::same_as<T, uint64_t>;
}  // namespace detail

/// An unsigned 128-bit integer whose arithmetic wraps modulo 2^128.
class uint128 {
 public:
  uint64_t hi = 0;  ///< bits 127..64
  uint64_t lo = 0;  ///< bits 63..0

  /// Zero.
  constexpr uint128() noexcept = default;
  /// `i` widened with its sign: uint128(-1) is 2^128 - 1.
  constexpr uint128(int32_t i) noexcept
      : hi(i < 0 ? ~uint64_t(0) : 0), lo(static_cast<uint64_t>(static_cast<int64_t>(i))) {}
  /// The value `v`.
  constexpr uint128(uint64_t v) noexcept : lo(v) {}
  /// Any other integer type, sign-extended when signed, so that uint128(1000) or
  /// uint128(size) needs no cast.
  template <detail::other_integer T>
  constexpr uint128(T v) noexcept : hi(sign_word(v)), lo(static_cast<uint64_t>(v)) {}
  /// hi·2^64 + lo.
  constexpr uint128(uint64_t high, uint64_t low) noexcept : hi(high), lo(low) {}
  /// The value of `b`. Throws vorn::exception (overflow) when `b` is 2^128 or more.
  explicit uint128(const bigint& b);

  /// Unsigned comparison, high words first.
  constexpr bool operator<(const uint128& o) const noexcept {
    return hi == o.hi ? lo < o.lo : hi < o.hi;
  }
  /// Equal when both words are.
  constexpr bool operator==(const uint128& o) const noexcept = default;

  /// The two's complement, 2^128 - value (zero stays zero).
  [[nodiscard]] constexpr uint128 operator-() const noexcept {
    uint128 r(~hi, ~lo);
    ++r;
    return r;
  }
  /// Adds one, wrapping 2^128 - 1 to zero.
  constexpr uint128& operator++() noexcept {
    if (++lo == 0) ++hi;
    return *this;
  }
  /// The sum modulo 2^128.
  constexpr uint128& operator+=(const uint128& o) noexcept {
    const uint64_t old = lo;
    lo += o.lo;
    hi += o.hi + (old > lo);
    return *this;
  }
  /// The difference modulo 2^128.
  constexpr uint128& operator-=(const uint128& o) noexcept { return *this += -o; }
  /// The product modulo 2^128.
  constexpr uint128& operator*=(const uint128& o) noexcept {
    return *this = from_native(native() * o.native());
  }
  /// The quotient, truncated. Throws vorn::exception when `o` is zero.
  constexpr uint128& operator/=(const uint128& o) {
    if ((o.hi | o.lo) == 0) [[unlikely]]
      throw_division_by_zero(*this);
    return *this = from_native(native() / o.native());
  }
  /// The remainder of the truncated quotient. Throws vorn::exception when `o` is zero.
  constexpr uint128& operator%=(const uint128& o) {
    if ((o.hi | o.lo) == 0) [[unlikely]]
      throw_division_by_zero(*this);
    return *this = from_native(native() % o.native());
  }

  /// The low word. Throws vorn::assert_exception ("hi == 0: ") when the value is 2^64 or more.
  [[nodiscard]] uint64_t to_uint64() const {
    VORN_ASSERT(hi == 0);
    return lo;
  }

  /// Decimal digits, without sign, leading zeros or separators ("0" for zero).
  operator std::string() const;
  /// The same value as a big integer; exact.
  operator bigint() const;

 private:
  __extension__ typedef unsigned __int128 native_type;
  constexpr native_type native() const noexcept { return (native_type(hi) << 64) | lo; }
  static constexpr uint128 from_native(native_type v) noexcept {
    return uint128(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v));
  }
  template <typename T>
  static constexpr uint64_t sign_word(T v) noexcept {
    if constexpr (std::is_signed_v<T>)
      return v < 0 ? ~uint64_t(0) : 0;
    else
      return 0;
  }
  // By value: a reference would force every dividend through memory.
  [[noreturn]] static void throw_division_by_zero(uint128 dividend);
};

///@{
/// The other comparisons.
constexpr bool operator>(const uint128& a, const uint128& b) noexcept { return b < a; }
constexpr bool operator<=(const uint128& a, const uint128& b) noexcept { return !(b < a); }
constexpr bool operator>=(const uint128& a, const uint128& b) noexcept { return !(a < b); }
///@}

///@{
/// The free two-operand forms of the compound operators, modulo 2^128.
[[nodiscard]] constexpr uint128 operator+(const uint128& a, const uint128& b) noexcept {
  uint128 r = a;
  return r += b;
}
[[nodiscard]] constexpr uint128 operator-(const uint128& a, const uint128& b) noexcept {
  uint128 r = a;
  return r -= b;
}
[[nodiscard]] constexpr uint128 operator*(const uint128& a, const uint128& b) noexcept {
  uint128 r = a;
  return r *= b;
}
///@}
/// Throws vorn::exception when `b` is zero.
[[nodiscard]] constexpr uint128 operator/(const uint128& a, const uint128& b) {
  uint128 r = a;
  return r /= b;
}
/// Throws vorn::exception when `b` is zero.
[[nodiscard]] constexpr uint128 operator%(const uint128& a, const uint128& b) {
  uint128 r = a;
  return r %= b;
}

/// Writes the decimal digits.
std::ostream& operator<<(std::ostream& os, const uint128& v);

}  // namespace vorn
