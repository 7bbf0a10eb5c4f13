/*
 * Turns command-line text into bytes, digests, numbers and commitments, or throws input_error with
 * the name of the input at fault. The fixed-size readers check the length first and then decode
 * through parse_hex, and parse_i64 builds on parse_u64 in the same way. Their own error texts give
 * a length, a range or the expected form in place of the text itself.
 */
#include "readers.hpp"

#include <cstring>

#include <vorn/core/variant.hpp>
#include <vorn/crypto/k1.hpp>

#include "errors.hpp"
#include "io.hpp"
#include "messages.hpp"
#include "secrets.hpp"

namespace vorn_cli {

bool is_hex_text(std::string_view s) noexcept {
  return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string_view trimmed(std::string_view s) noexcept {
  const size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  // For " ab " b is 1 and e is 2, so two characters are kept; a blank text gives an empty view.
  // The result points into the caller's text.
  return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
}

std::string parse_hex(const std::string& input, const std::string& text) {
  if (text.size() / 2 > max_input) throw input_error(input, too_large_text);
  std::string out(text.size() / 2, '\0');
  try {
    (void)vorn::from_hex(text, out.data(), out.size());
  } catch (const std::exception& e) {
    // The core message names the length or a position, never the text.
    throw input_error(input, "not hex: " + library_message(e));
  }
  return out;
}

vorn::sha256 parse_digest(const std::string& input, const std::string& text) {
  if (text.size() != 64)
    throw input_error(input,
                      "expected 64 hex digits (32 bytes), got " + std::to_string(text.size()));
  const std::string bytes = parse_hex(input, text);
  vorn::sha256 d;
  std::memcpy(d.data(), bytes.data(), 32);
  return d;
}

uint64_t parse_u64(const std::string& input, const std::string& text) {
  uint64_t v = 0;
  // Twenty digits is the length of the largest value, so a longer text is refused even when the
  // extra digits are leading zeros.
  bool ok = !text.empty() && text.size() <= 20;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    const uint64_t d = uint64_t(c - '0');
    // Tests before multiplying, since v * 10 + d could wrap: with v at 1844674407370955161 a last
    // digit 5 still fits, while 6 lowers the bound to 1844674407370955160 and is refused.
    if (!ok || v > (UINT64_MAX - d) / 10) {
      ok = false;
      break;
    }
    v = v * 10 + d;
  }
  if (!ok) throw input_error(input, "not a whole number from 0 to 18446744073709551615");
  return v;
}

int64_t parse_i64(const std::string& input, const std::string& text) {
  const char* why = "not a whole number from -9223372036854775808 to 9223372036854775807";
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude;
  try {
    magnitude = parse_u64(input, negative ? text.substr(1) : text);
  } catch (const input_error&) {
    // The message of parse_u64 gives the unsigned range, so it is replaced by the signed one.
    throw input_error(input, why);
  }
  if (negative) {
    if (magnitude > uint64_t(INT64_MAX) + 1) throw input_error(input, why);
    // 2^63 has no positive int64_t, so this one magnitude maps to INT64_MIN directly instead of
    // being negated.
    return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
  }
  if (magnitude > uint64_t(INT64_MAX)) throw input_error(input, why);
  return int64_t(magnitude);
}

vorn::ecc::commitment_type parse_commitment(const std::string& input, const std::string& text) {
  if (text.size() != 66)
    throw input_error(
        input, "a commitment is 66 hex digits (33 bytes), got " + std::to_string(text.size()));
  const std::string bytes = parse_hex(input, text);
  const auto prefix = static_cast<unsigned char>(bytes[0]);
  if (prefix != 0x08 && prefix != 0x09)
    throw input_error(input, "a commitment starts with 08 or 09 (a public key with 02 or 03)");
  // A commitment's X is a curve point's X: the key with the same X and parity checks it.
  vorn::ecc::public_key_data key;
  std::memcpy(key.data, bytes.data(), 33);
  // 08 becomes 02 and 09 becomes 03. Only this copy changes; the commitment returned keeps its own
  // first byte.
  key.data[0] = char(prefix - 0x08 + 0x02);
  try {
    (void)vorn::ecc::public_key(key).serialize_ecc_point();
  } catch (const std::exception&) {
    throw input_error(input, "not a commitment: its X is no point of secp256k1");
  }
  vorn::ecc::commitment_type c;
  std::memcpy(c.data, bytes.data(), 33);
  return c;
}

vorn::sha256 sha256_of_file(const std::string& input, const std::string& path) {
  vorn::sha256::encoder e;
  // Feeds the hash chunk by chunk, so the file is not gathered in memory here.
  read_stream(input, path, [&](const char* p, size_t n) { e.write(p, uint32_t(n)); });
  return e.result();
}

std::string hex(const void* data, size_t size) {
  return vorn::to_hex(static_cast<const char*>(data), size);
}

}  // namespace vorn_cli
