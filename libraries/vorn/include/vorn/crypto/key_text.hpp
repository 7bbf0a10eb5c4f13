#pragma once
// The base58 text of a compressed public key, shared by both curves: the 33 key bytes
// followed by the first four bytes of their SHA-256 as a checksum.
#include <cstring>
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/core/hash.hpp>

namespace vorn::crypto::detail {

/// The base58 text of `key` and its 4-byte checksum (37 bytes in all). Never throws but for
/// allocation.
[[nodiscard]] inline std::string checksummed_key_text(const vorn::array<char, 33>& key) {
  const vorn::sha256 check = vorn::sha256::hash(key.data, sizeof(key.data));
  vorn::array<char, 37> data;
  std::memcpy(data.data, key.data, sizeof(key.data));
  std::memcpy(data.data + sizeof(key.data), check.data(), 4);
  return vorn::to_base58(data.data, sizeof(data.data));
}

}  // namespace vorn::crypto::detail
