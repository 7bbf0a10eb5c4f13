#pragma once
// Hex text of the byte strings the sections print.
#include <cstddef>
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/variant.hpp>

namespace demo {

/// Lower-case hex of the first `len` bytes of `a` (all of them by default).
template <typename T, size_t N>
std::string hex(const vorn::array<T, N>& a, size_t len = N) {
  return vorn::to_hex(reinterpret_cast<const char*>(a.data), len);
}

}  // namespace demo
