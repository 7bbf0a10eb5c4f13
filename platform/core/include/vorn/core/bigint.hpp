#pragma once
// vorn::bigint: an unbounded unsigned integer. Values up to 320 bits live inline, so the
// products and quotients of two 128-bit values never allocate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

struct bignum_st;  // OpenSSL's BIGNUM

namespace vorn {

class bigint {
 public:
  bigint() = default;
  bigint(uint64_t v) : _n(v) {}
  /// The number whose big-endian bytes are the `length` bytes at `data`.
  bigint(const char* data, size_t length);
  /// The value of an OpenSSL number (its magnitude; OpenSSL numbers here are never negative).
  /// Null gives 0.
  explicit bigint(const bignum_st* n);

  friend bool operator==(const bigint& a, const bigint& b) { return a._n == b._n; }
  friend bool operator<(const bigint& a, const bigint& b) { return a._n < b._n; }
  friend bool operator>(const bigint& a, const bigint& b) { return a._n > b._n; }
  friend bool operator<=(const bigint& a, const bigint& b) { return a._n <= b._n; }
  friend bool operator>=(const bigint& a, const bigint& b) { return a._n >= b._n; }

  bigint& operator+=(const bigint& o) { _n += o._n; return *this; }
  bigint& operator*=(const bigint& o) { _n *= o._n; return *this; }
  /// Truncating division. Throws vorn::exception on division by zero.
  bigint& operator/=(const bigint& o);
  /// Remainder. Throws vorn::exception on division by zero.
  bigint& operator%=(const bigint& o);
  bigint& operator>>=(unsigned bits) { _n >>= bits; return *this; }
  bigint& operator<<=(unsigned bits) { _n <<= bits; return *this; }

  /// The low 64 bits.
  uint64_t low64() const { return static_cast<uint64_t>(_n & UINT64_MAX); }
  /// The number of significant bits (0 for zero).
  size_t bit_length() const { return _n == 0 ? 0 : boost::multiprecision::msb(_n) + 1; }
  /// The big-endian bytes, without leading zero bytes (empty for zero).
  std::vector<char> bytes() const;

 private:
  using number = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
      320, 0, boost::multiprecision::signed_magnitude, boost::multiprecision::unchecked,
      std::allocator<boost::multiprecision::limb_type>>>;
  number _n;
};

}  // namespace vorn
