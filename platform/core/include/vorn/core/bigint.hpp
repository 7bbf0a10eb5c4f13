#pragma once
// vorn::bigint: an unbounded unsigned integer of 64-bit limbs. Values up to 512 bits live
// inline, so the products and quotients of 128- and 256-bit values never allocate.
#include <cstddef>
#include <cstdint>
#include <vector>

struct bignum_st;  // OpenSSL's BIGNUM

namespace vorn {

/// An unbounded unsigned integer; values up to 512 bits are held inline.
class bigint {
 public:
  /// Zero.
  bigint() noexcept {}
  /// The value `v`.
  bigint(uint64_t v) noexcept : _size(v != 0) { _small[0] = v; }
  /// The number whose big-endian bytes are the `length` bytes at `data`.
  bigint(const char* data, size_t length);
  /// The value of an OpenSSL number (its magnitude; OpenSSL numbers here are never negative).
  /// Null gives 0.
  explicit bigint(const bignum_st* n);
  /// The number whose little-endian 64-bit limbs are the `count` words at `limbs`.
  static bigint from_limbs(const uint64_t* limbs, size_t count) {
    bigint b;
    b.assign(limbs, count);
    return b;
  }

  /// Copies allocate only for values above 512 bits. Throws only std::bad_alloc.
  bigint(const bigint& o);
  /// Takes the value over; `o` is left zero, fit for any use.
  bigint(bigint&& o) noexcept;
  /// A copy of `o`'s value; throws as the copy constructor, leaving this unchanged.
  bigint& operator=(const bigint& o);
  /// Takes `o`'s value over. `o` stays fit for any use: zero when its value was on the heap,
  /// unchanged when it was inline (a copy costs no more there).
  bigint& operator=(bigint&& o) noexcept;
  ~bigint() {
    if (is_heap()) delete[] _heap;
  }

  /// Numeric comparison.
  friend bool operator==(const bigint& a, const bigint& b) { return compare(a, b) == 0; }
  /// Numeric comparison.
  friend bool operator<(const bigint& a, const bigint& b) { return compare(a, b) < 0; }
  /// Numeric comparison.
  friend bool operator>(const bigint& a, const bigint& b) { return compare(a, b) > 0; }
  /// Numeric comparison.
  friend bool operator<=(const bigint& a, const bigint& b) { return compare(a, b) <= 0; }
  /// Numeric comparison.
  friend bool operator>=(const bigint& a, const bigint& b) { return compare(a, b) >= 0; }

  /// Exact sum; `o` may be `*this`. Throws only std::bad_alloc, above 512 bits.
  bigint& operator+=(const bigint& o);
  /// Exact product; `o` may be `*this`. Throws only std::bad_alloc, above 512 bits.
  bigint& operator*=(const bigint& o);
  /// Truncating division; `o` may be `*this`. Throws vorn::exception on division by zero.
  bigint& operator/=(const bigint& o);
  /// Remainder of the truncating division. Throws vorn::exception on division by zero.
  bigint& operator%=(const bigint& o);
  /// Shifts right by `bits`, dropping the low bits.
  bigint& operator>>=(unsigned bits);
  /// Shifts left by `bits`, exactly. Throws only std::bad_alloc, above 512 bits.
  bigint& operator<<=(unsigned bits);

  /// The low 64 bits.
  uint64_t low64() const { return _size ? data()[0] : 0; }
  /// The number of significant bits (0 for zero).
  [[nodiscard]] size_t bit_length() const;
  /// The big-endian bytes, without leading zero bytes (empty for zero).
  [[nodiscard]] std::vector<char> bytes() const;

  /// The number of significant 64-bit limbs (0 for zero).
  size_t limb_count() const { return _size; }
  /// Limb `i`, least significant first; 0 past the most significant one.
  uint64_t limb(size_t i) const { return i < _size ? data()[i] : 0; }

 private:
  static constexpr uint32_t inline_limbs = 8;

  /// -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
  static int compare(const bigint& a, const bigint& b);
  bool is_heap() const { return _capacity > inline_limbs; }
  uint64_t* data() { return is_heap() ? _heap : _small; }
  const uint64_t* data() const { return is_heap() ? _heap : _small; }
  /// Makes room for `n` limbs, keeping the current ones.
  uint64_t* reserve(size_t n) { return n <= _capacity ? data() : grow(n); }
  uint64_t* grow(size_t n);
  /// Replaces the value with the `n` limbs at `limbs` (which may not alias this value).
  void assign(const uint64_t* limbs, size_t n) {
    uint64_t* p = reserve(n);
    for (size_t i = 0; i < n; ++i) p[i] = limbs[i];
    set_size(n);
  }
  /// Drops leading zero limbs from the first `n`.
  void set_size(size_t n) {
    const uint64_t* p = data();
    while (n && p[n - 1] == 0) --n;
    _size = static_cast<uint32_t>(n);
  }
  void divide(const bigint& o, bool want_remainder);

  uint32_t _size = 0;  // significant limbs; the top one is never zero
  uint32_t _capacity = inline_limbs;
  union {  // limbs past _size are unspecified
    uint64_t _small[inline_limbs];
    uint64_t* _heap;
  };
};

}  // namespace vorn
