#pragma once
// vorn::raw::pack: writes the byte form of a value into a byte stream, such as the SHA-256
// encoder, to hash values together.
#include <cstdint>
#include <type_traits>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>

namespace vorn::raw {

/// Arrays of these element types are written as their bytes, without a length prefix.
template <typename T>
struct is_trivial_array : std::false_type {};
template <>
struct is_trivial_array<char> : std::true_type {};
template <>
struct is_trivial_array<unsigned char> : std::true_type {};

namespace detail {

/// Values without field reflection; class types go to their stream-insertion operator.
template <typename IsClass>
struct if_class {
  /// Writes `v` with its stream-insertion operator.
  template <typename Stream, typename V>
  static void pack(Stream& s, const V& v) {
    s << v;
  }
};

/// Types with field reflection would be written field by field; no type here has it, so
/// every value passes on to if_class.
template <typename IsReflected>
struct if_reflected {
  /// Hands `v` on to if_class.
  template <typename Stream, typename V>
  static void pack(Stream& s, const V& v) {
    if_class<typename std::is_class<V>::type>::pack(s, v);
  }
};

}  // namespace detail

/// Writes `v` into `s`, which has `write(const char*, uint32_t)`.
template <typename Stream, typename V>
void pack(Stream& s, const V& v) {
  detail::if_reflected<std::false_type>::pack(s, v);
}

/// An array of bytes is written as its N bytes.
template <typename Stream, typename T, size_t N>
requires(is_trivial_array<T>::value) void pack(Stream& s, const array<T, N>& a) {
  s.write(reinterpret_cast<const char*>(a.data), static_cast<uint32_t>(N * sizeof(T)));
}

}  // namespace vorn::raw
