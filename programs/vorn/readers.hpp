#pragma once
// Readers of the text forms the `vorn` tool takes on its command line; each throws
// input_error naming `input`, and none repeats a text that may be a secret or the
// committed value.
#include <cstdint>
#include <string>
#include <string_view>

#include <vorn/core/hash.hpp>
#include <vorn/crypto/range_proof.hpp>

namespace vorn_cli {

/// True for a non-empty text of hex digits only (either case).
bool is_hex_text(std::string_view s) noexcept;
/// `s` without the spaces, tabs and line ends around it.
std::string_view trimmed(std::string_view s) noexcept;

/// Hex text (upper or lower case) as bytes; at most max_input bytes.
std::string parse_hex(const std::string& input, const std::string& text);
/// 64 hex digits (a digest or an offset).
vorn::sha256 parse_digest(const std::string& input, const std::string& text);
/// A decimal number from 0 to 2^64 - 1.
uint64_t parse_u64(const std::string& input, const std::string& text);
/// A decimal number from -2^63 to 2^63 - 1.
int64_t parse_i64(const std::string& input, const std::string& text);
/// 66 hex digits of a commitment whose X is a point of the curve.
vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text);
/// The SHA-256 of a file's bytes (standard input for "-"), of any size.
vorn::sha256 sha256_of_file(const std::string& input, const std::string& path);

/// Lower-case hex of public bytes.
std::string hex(const void* data, size_t size);
template <typename T, size_t N>
std::string hex(const vorn::array<T, N>& a) {
  return hex(a.data, sizeof(a.data));
}

}  // namespace vorn_cli
