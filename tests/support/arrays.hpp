#pragma once
// Fixed-size values from bytes or hex text, for the tests and the fuzz corpus.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <vorn/array.hpp>

#include <hex.hpp>

namespace vorn::testing {

/// Whether a builder takes fewer bytes than the array holds.
enum class fill { exact, zero_pad };

/// The vorn::array<T, N> holding `bytes`. With fill::exact they must be exactly N; with
/// fill::zero_pad at most N, the rest of the array being zero (a DER signature in its
/// 72-byte container). Throws std::invalid_argument otherwise, so that a mistyped fixture
/// fails loudly.
template <size_t N, typename T = char>
vorn::array<T, N> array_of(const std::vector<unsigned char>& bytes, fill f = fill::exact) {
  static_assert(sizeof(T) == 1);
  if (bytes.size() > N || (f == fill::exact && bytes.size() != N))
    throw std::invalid_argument(std::to_string(bytes.size()) + " bytes for an array of " +
                                std::to_string(N));
  vorn::array<T, N> a;
  if (!bytes.empty()) std::memcpy(a.data, bytes.data(), bytes.size());
  return a;
}

/// The vorn::array<T, N> whose bytes are the hex text `h`, which must have exactly N bytes.
template <size_t N, typename T = char>
vorn::array<T, N> array_of(const std::string& h) {
  return array_of<N, T>(unhex(h));
}

}  // namespace vorn::testing
