#pragma once
// vorn::array: a fixed-size, zero-initialised value array compared byte by byte; the type
// of every fixed-width byte string of the key code. Also vorn::min.
#include <cstddef>
#include <cstring>
#include <vector>

#include <vorn/core/variant.hpp>

namespace vorn {

/// N elements of T, zero when made, compared byte by byte; trivially copyable.
template <typename T, size_t N>
class array {
 public:
  /// All N elements zero.
  array() { std::memset(data, 0, sizeof(data)); }

  /// The first element.
  T* begin() { return data; }
  /// The first element.
  const T* begin() const { return data; }
  /// One past the last element.
  T* end() { return data + N; }
  /// One past the last element.
  const T* end() const { return data + N; }
  /// N.
  static constexpr size_t size() { return N; }
  /// Element `i`, which must be below N; unchecked.
  T& operator[](size_t i) { return data[i]; }
  /// Element `i`, which must be below N; unchecked.
  const T& operator[](size_t i) const { return data[i]; }

  /// The elements.
  T data[N];
};

/// Equal exactly when all N elements are equal byte for byte.
template <typename T, size_t N>
bool operator==(const array<T, N>& a, const array<T, N>& b) noexcept {
  return std::memcmp(a.data, b.data, sizeof(a.data)) == 0;
}
/// The negation of ==.
template <typename T, size_t N>
bool operator!=(const array<T, N>& a, const array<T, N>& b) noexcept {
  return !(a == b);
}
/// Byte-wise order, so that arrays can key ordered containers.
template <typename T, size_t N>
bool operator<(const array<T, N>& a, const array<T, N>& b) noexcept {
  return std::memcmp(a.data, b.data, sizeof(a.data)) < 0;
}

/// `a` when `a < b`, otherwise `b` (so `b` on a tie).
template <typename T>
[[nodiscard]] const T& min(const T& a, const T& b) {
  return a < b ? a : b;
}

/// The variant form of an array is that of the byte vector of its N elements.
template <typename T, size_t N>
void to_variant(const array<T, N>& a, variant& v) {
  const char* p = reinterpret_cast<const char*>(a.data);
  v = std::vector<char>(p, p + sizeof(a.data));
}

/// Copies min(size, N) bytes from the start of the variant's byte vector; bytes beyond keep
/// their value. An empty vector zeroes all N. Throws vorn::exception when the variant holds
/// no byte vector.
template <typename T, size_t N>
void from_variant(const variant& v, array<T, N>& a) {
  std::vector<char> bytes = v.as<std::vector<char>>();
  if (!bytes.empty()) {
    std::memcpy(a.data, bytes.data(), vorn::min<size_t>(bytes.size(), sizeof(a.data)));
  } else {
    std::memset(a.data, 0, sizeof(a.data));
  }
}

}  // namespace vorn
