#pragma once
// The chain's 64-bit name encoding. Symbols: '.' is 0, '1'..'5' are 1..5, 'a'..'z' are
// 6..31. Characters 1 to 12 take 5 bits each from the most significant end; character 13
// takes the low 4 bits, so only '.', '1'..'5' and 'a'..'j' fit there. Missing characters
// are 0, so trailing dots do not change the value.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velqa::chain {

/// The symbol value of `c`, or -1 for a character outside the alphabet.
[[nodiscard]] constexpr int name_symbol(char c) {
  if (c == '.') return 0;
  if (c >= '1' && c <= '5') return c - '1' + 1;
  if (c >= 'a' && c <= 'z') return c - 'a' + 6;
  return -1;
}

/// True when `text` can be encoded exactly: at most 13 characters of the alphabet, the
/// 13th among the 16 symbols that fit 4 bits.
[[nodiscard]] constexpr bool is_valid_name(std::string_view text) {
  if (text.size() > 13) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    int s = name_symbol(text[i]);
    if (s < 0 || (i == 12 && s > 15)) return false;
  }
  return true;
}

/// The 64-bit value of `text`. A text that is not valid (see is_valid_name) fails the
/// build in a constant expression and throws std::invalid_argument at run time.
[[nodiscard]] constexpr uint64_t string_to_name(std::string_view text) {
  if (!is_valid_name(text)) throw std::invalid_argument("not a valid chain name");
  uint64_t value = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto s = static_cast<uint64_t>(name_symbol(text[i]));
    value |= i < 12 ? s << (64 - 5 * (i + 1)) : s;
  }
  return value;
}

/// The text of a name value, without trailing dots, in `out` (13 characters and a NUL).
/// Returns the length.
constexpr size_t name_to_chars(uint64_t value, char (&out)[14]) {
  constexpr char symbols[] = ".12345abcdefghijklmnopqrstuvwxyz";
  size_t length = 0;
  for (size_t i = 0; i < 13; ++i) {
    uint64_t s = i < 12 ? (value >> (64 - 5 * (i + 1))) & 0x1f : value & 0x0f;
    out[i] = symbols[s];
    if (s != 0) length = i + 1;
  }
  out[length] = '\0';
  return length;
}

/// True when `value` decodes to exactly `text`.
[[nodiscard]] constexpr bool name_equals(uint64_t value, std::string_view text) {
  char buf[14] = {};
  size_t n = name_to_chars(value, buf);
  return std::string_view(buf, n) == text;
}

/// The text of a name value, without trailing dots.
[[nodiscard]] inline std::string name_to_string(uint64_t value) {
  char buf[14] = {};
  size_t n = name_to_chars(value, buf);
  return std::string(buf, n);
}

}  // namespace velqa::chain
