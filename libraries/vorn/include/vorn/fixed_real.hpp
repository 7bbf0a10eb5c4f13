#pragma once
// vorn::fixed_real: an unsigned decimal fixed-point number with exactly 18 fractional
// digits, held as one uint128 that counts units of 10^-18. No floating point is used
// anywhere, so every result is exact and the same on every platform.
//
// Range: 0 to (2^128 - 1)·10^-18, about 3.4·10^20. Addition and subtraction wrap modulo
// 2^128 like the underlying integer; a product, quotient or text that does not fit throws.
//
// Text form: the integer part in decimal, a '.', then the fraction without trailing zeros:
// "1.5", "0.000000000000000001", "7." and "0.". Every text this type writes parses back
// to the same value.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>

#include <vorn/core/variant.hpp>
#include <vorn/uint128.hpp>

namespace vorn {

/// An unsigned decimal fixed-point number with 18 fractional digits (see above).
class fixed_real {
 public:
  /// 10^18: one unit of the integer part.
  static constexpr uint64_t scale = 1000000000000000000ull;

  uint128 fixed;  ///< the value times 10^18

  /// The integer `integer` (0 by default); always fits.
  constexpr fixed_real(uint64_t integer = 0) noexcept : fixed(uint128(integer) * uint128(scale)) {}
  /// No value from floating point: the conversion would drop the fraction without a word
  /// (2.99 would become 2), and a binary fraction is rarely the decimal one meant. Write the
  /// text instead: fixed_real("2.99").
  template <std::floating_point F>
  fixed_real(F) = delete;

  /// Parses the text form: digits, optionally a '.' and more digits ("12", "12.5", ".5",
  /// "5."). Parsing stops at the first character that does not fit that shape, and the
  /// rest of the text is ignored ("12abc" is 12, "1.2.3" is 1.2). Fractional digits after
  /// the 18th are dropped, not rounded.
  /// Throws vorn::assert_exception ("*c == '.': ") when the text starts with neither a digit
  /// nor a '.' (the empty text, a sign, a blank), and vorn::exception quoting the text when
  /// its value is above the largest fixed_real.
  explicit fixed_real(const std::string& text);

  /// A value whose raw count of 10^-18 units is `raw`.
  [[nodiscard]] static constexpr fixed_real from_fixed(const uint128& raw) noexcept {
    fixed_real r(0);
    r.fixed = raw;
    return r;
  }

  /// Wraps modulo 2^128.
  constexpr fixed_real& operator+=(const fixed_real& o) noexcept {
    fixed += o.fixed;
    return *this;
  }
  /// Wraps modulo 2^128: 1 - 2 is 2^128·10^-18 - 1.
  constexpr fixed_real& operator-=(const fixed_real& o) noexcept {
    fixed -= o.fixed;
    return *this;
  }
  /// The product, truncated to 18 fractional digits. Throws vorn::exception (overflow) when
  /// it is above the largest fixed_real; `*this` is then unchanged.
  fixed_real& operator*=(const fixed_real& o);
  /// The quotient, truncated to 18 fractional digits. Throws vorn::assert_exception
  /// ("o.fixed > uint128(0): Divide by Zero") when `o` is zero and vorn::exception
  /// (overflow) when the quotient is above the largest fixed_real; `*this` is then unchanged.
  fixed_real& operator/=(const fixed_real& o);

  /// The integer part. Throws vorn::assert_exception ("hi == 0: ") when it is 2^64 or more.
  [[nodiscard]] uint64_t to_uint64() const;

  /// The text form.
  operator std::string() const;

  /// Equal values.
  friend constexpr bool operator==(const fixed_real& a, const fixed_real& b) noexcept {
    return a.fixed == b.fixed;
  }
  /// The order of the values.
  friend constexpr bool operator<(const fixed_real& a, const fixed_real& b) noexcept {
    return a.fixed < b.fixed;
  }
  /// The order of the values.
  friend constexpr bool operator>(const fixed_real& a, const fixed_real& b) noexcept {
    return b < a;
  }
  /// The order of the values.
  friend constexpr bool operator<=(const fixed_real& a, const fixed_real& b) noexcept {
    return !(b < a);
  }
  /// The order of the values.
  friend constexpr bool operator>=(const fixed_real& a, const fixed_real& b) noexcept {
    return !(a < b);
  }
};

/// The sum, modulo 2^128 units as operator+= wraps.
[[nodiscard]] constexpr fixed_real operator+(fixed_real a, const fixed_real& b) noexcept {
  return a += b;
}
/// The difference, modulo 2^128 units as operator-= wraps.
[[nodiscard]] constexpr fixed_real operator-(fixed_real a, const fixed_real& b) noexcept {
  return a -= b;
}
/// Throws as operator*= does.
[[nodiscard]] inline fixed_real operator*(fixed_real a, const fixed_real& b) { return a *= b; }
/// Throws as operator/= does.
[[nodiscard]] inline fixed_real operator/(fixed_real a, const fixed_real& b) { return a /= b; }

/// `out` becomes a string variant holding the text form.
void to_variant(const fixed_real& value, variant& out);
/// `value` becomes the parse of the variant's text (`as_string()`). Throws as the text
/// constructor does.
void from_variant(const variant& in, fixed_real& value);

/// Writes the text form.
std::ostream& operator<<(std::ostream& os, const fixed_real& v);

}  // namespace vorn
