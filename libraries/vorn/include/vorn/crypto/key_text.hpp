#pragma once
// The base58 text of a compressed public key, shared by both curves: the 33 key bytes
// followed by the first four bytes of their SHA-256 as a checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/base58.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/exception.hpp>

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

/// The length of the longest base58 text of 37 bytes (37 bytes of 0xFF). No longer text
/// decodes to 37 bytes.
inline constexpr size_t checksummed_key_text_max = 51;

}  // namespace vorn::crypto::detail

/// Reads the key text TEXT (a std::string) into KEY (a vorn::array<char,33>): decodes it
/// into 37 bytes, asserts that there are exactly 37 ("s == sizeof(data): ") and that the
/// last four are the checksum of the first 33 (the memcmp assertion), and assigns the 33.
/// A text longer than checksummed_key_text_max, which could never decode to 37 bytes, is
/// refused by the same length assertion without being decoded, since decoding takes time
/// quadratic in the text's length; so is a long text of characters outside the alphabet.
/// Other errors of the base58 decoder pass through. A macro, so that the assertions name the
/// calling method, its file and line as if they were written there. KEY must not be named
/// `data`, `s`, `key` or `check`.
#define VORN_READ_CHECKSUMMED_KEY_TEXT(TEXT, KEY)                                           \
  do {                                                                                      \
    ::vorn::array<char, 37> data;                                                           \
    const size_t s = (TEXT).size() <= ::vorn::crypto::detail::checksummed_key_text_max      \
                         ? ::vorn::from_base58((TEXT), data.data, sizeof(data))             \
                         : 0;                                                               \
    VORN_ASSERT(s == sizeof(data));                                                         \
    ::vorn::array<char, 33> key;                                                            \
    std::memcpy(key.data, data.data, sizeof(key));                                          \
    uint32_t check;                                                                         \
    std::memcpy(&check, ::vorn::sha256::hash(key.data, sizeof(key)).data(), sizeof(check)); \
    VORN_ASSERT(memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0);      \
    (KEY) = key;                                                                            \
  } while (0)
