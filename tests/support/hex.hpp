#pragma once
// Hex text of bytes and back, for the tests and the fuzz targets; independent of the
// library's own hex code.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::testing {

/// The bytes of `hex`, whose digits may be of either case. Throws std::invalid_argument for
/// an odd length or a character that is no hex digit, so that a mistyped fixture fails loudly.
inline std::vector<unsigned char> unhex(const std::string& hex) {
  auto digit = [&](char c) -> unsigned {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not hex: " + hex);
  };
  if (hex.size() % 2) throw std::invalid_argument("odd length of hex: " + hex);
  std::vector<unsigned char> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<unsigned char>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
  return out;
}

/// Lower-case hex of the `n` bytes at `data`.
inline std::string hex(const void* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<const unsigned char*>(data)[i];
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

/// Lower-case hex of the bytes of a container with `size()` and contiguous elements
/// reached by `[0]` (vorn::array, std::vector, std::string and the like).
template <typename Bytes>
std::string hex(const Bytes& bytes) {
  return bytes.size() ? hex(&bytes[0], bytes.size() * sizeof(bytes[0])) : std::string();
}

}  // namespace vorn::testing
