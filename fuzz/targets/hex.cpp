// Hex text into a buffer of some capacity: an odd length or any character that is no hex
// digit, wherever it stands, is refused, by its length or by the position of the first such
// character, and never by any part of the text, which may be a secret; otherwise the bytes
// that fit are written, nothing past them, and the count is returned. Bytes come back from
// their lower-case hex.
//
// Input: one byte giving the capacity (0..63), then the text.
#include <cstring>
#include <string>
#include <vector>

#include <vorn/core/variant.hpp>

#include "fuzz.hpp"

namespace {

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The refusal names the length, or the length and the first bad position, as numbers only.
void check_refusal(const std::string& text, const vorn::exception& e) {
  const vorn::log_message& m = e.get_log().front();
  const vorn::variant_object& data = m.get_data();
  for (const auto& [name, value] : data)
    FUZZ_CHECK(!value.is_string() && !value.is_blob(), "the refusal holds text: " + fuzz::describe(e));
  if (text.size() % 2) {
    FUZZ_CHECK(m.get_format() == "hex text has an odd number of digits (${n})", fuzz::describe(e));
    FUZZ_CHECK(data.find("n") && data.find("n")->as_uint64() == text.size(), fuzz::describe(e));
    return;
  }
  size_t first = 0;
  while (digit(text[first]) >= 0) ++first;
  FUZZ_CHECK(m.get_format() == "hex text of ${length} characters has a non-hex character at position ${pos}",
             fuzz::describe(e));
  FUZZ_CHECK(data.find("length") && data.find("length")->as_uint64() == text.size(), fuzz::describe(e));
  FUZZ_CHECK(data.find("pos") && data.find("pos")->as_uint64() == first, fuzz::describe(e));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const size_t capacity = in.byte() % 64;
  const std::string text = in.rest_string();

  bool valid = text.size() % 2 == 0;
  std::vector<char> expected;
  for (size_t i = 0; valid && i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    valid = hi >= 0 && lo >= 0;
    expected.push_back(static_cast<char>(hi * 16 + lo));
  }

  char out[80];
  std::memset(out, 0x5a, sizeof out);
  try {
    const size_t n = vorn::from_hex(text, out, capacity);
    FUZZ_CHECK(valid, "accepted \"" + text + "\", which is no hex of whole bytes");
    // The full count comes back, so that a caller can refuse a text longer than its buffer;
    // only what fits is written.
    FUZZ_CHECK(n == expected.size(),
               std::to_string(n) + " bytes reported, " + std::to_string(expected.size()) + " expected");
    const size_t fits = expected.size() < capacity ? expected.size() : capacity;
    FUZZ_CHECK(fits == 0 || std::memcmp(out, expected.data(), fits) == 0);
    for (size_t i = fits; i < sizeof out; ++i)
      FUZZ_CHECK(out[i] == 0x5a, "wrote past its capacity");
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(!valid, "refused valid hex \"" + text + "\": " + fuzz::describe(e));
    check_refusal(text, e);
  }

  const std::string lower = vorn::to_hex(text.data(), text.size());
  FUZZ_CHECK(lower.size() == 2 * text.size() && lower.find_first_not_of("0123456789abcdef") == std::string::npos);
  std::vector<char> back(text.size());
  FUZZ_CHECK(vorn::from_hex(lower, back.data(), back.size()) == text.size());
  FUZZ_CHECK(std::string(back.begin(), back.end()) == text);
  return 0;
}
