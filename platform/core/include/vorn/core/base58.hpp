#pragma once
// Base58 text in the Bitcoin alphabet; each leading zero byte is written as "1". Both
// directions take time quadratic in the length, about a tenth of a second for 64 KiB, and
// their time depends on the data, so they are for public values only.
#include <cstddef>
#include <string>
#include <vector>

namespace vorn {

/// The base58 text of `length` bytes. Never throws but for allocation.
[[nodiscard]] std::string to_base58(const char* data, size_t length);
/// The base58 text of the bytes of `data`. Never throws but for allocation.
[[nodiscard]] std::string to_base58(const std::vector<char>& data);

/// Decodes `text` into `out`, which holds `capacity` bytes, and returns the decoded length.
/// Never writes past `capacity`: when the decoded length exceeds it, only the first
/// `capacity` bytes are written, and the full length is still returned so that callers can
/// refuse it. Throws vorn::exception naming the character and its position when `text`
/// holds a character outside the alphabet.
[[nodiscard]] size_t from_base58(const std::string& text, char* out, size_t capacity);
/// The decoded bytes of `text`. Throws as above.
[[nodiscard]] std::vector<char> from_base58(const std::string& text);

}  // namespace vorn
