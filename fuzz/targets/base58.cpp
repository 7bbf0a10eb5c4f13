// Base58 in both directions: the text of any bytes, and the bytes of any text in the
// alphabet, are those of a plain digit-at-a-time conversion; bytes come back from their text,
// and any text in the alphabet comes back from its bytes (leading zero bytes and leading "1"s
// match one for one, so the encoding is a bijection). A text with another character is
// refused, naming the first one.
#include <cstring>
#include <string>
#include <vector>

#include <vorn/core/base58.hpp>
#include <vorn/core/variant.hpp>

#include "fuzz.hpp"

namespace {

const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Both directions are quadratic in the length; longer inputs only slow the search down.
constexpr size_t max_input = 1024;

// The number in base `to`, one digit at a time from its digits in base `from`, most
// significant first; leading zero digits stay zero digits.
std::vector<unsigned> convert(const std::vector<unsigned>& in, unsigned from, unsigned to) {
  size_t zeros = 0;
  while (zeros < in.size() && in[zeros] == 0) ++zeros;
  std::vector<unsigned> out;  // least significant first
  for (size_t i = zeros; i < in.size(); ++i) {
    unsigned carry = in[i];
    for (unsigned& d : out) {
      carry += d * from;
      d = carry % to;
      carry /= to;
    }
    for (; carry != 0; carry /= to) out.push_back(carry % to);
  }
  out.insert(out.end(), zeros, 0);
  return {out.rbegin(), out.rend()};
}

std::string reference_text(const std::vector<char>& bytes) {
  std::vector<unsigned> in;
  for (char b : bytes) in.push_back(static_cast<unsigned char>(b));
  std::string text;
  for (unsigned d : convert(in, 256, 58)) text += alphabet[d];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > max_input) return 0;
  const std::vector<char> bytes(data, data + size);

  const std::string text = vorn::to_base58(bytes);
  FUZZ_CHECK(text == vorn::to_base58(bytes.data(), bytes.size()));
  FUZZ_CHECK(text == reference_text(bytes), text);
  size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  FUZZ_CHECK(text.find_first_not_of('1') == (zeros == size ? std::string::npos : zeros),
             "leading zero bytes are written as 1s, and nothing else is: " + text);
  FUZZ_CHECK(text.find_first_not_of(alphabet) == std::string::npos, text);
  FUZZ_CHECK(vorn::from_base58(text) == bytes, text);

  const std::string as_text(bytes.begin(), bytes.end());
  const size_t bad = as_text.find_first_not_of(alphabet);
  try {
    const std::vector<char> decoded = vorn::from_base58(as_text);
    FUZZ_CHECK(bad == std::string::npos, "decoded a text with a character outside the alphabet");
    FUZZ_CHECK(vorn::to_base58(decoded) == as_text, fuzz::hex(decoded));
    FUZZ_CHECK(reference_text(decoded) == as_text, fuzz::hex(decoded));

    // The buffer form writes at most its capacity and still reports the whole length.
    const size_t capacity = size % 48;
    char out[64];
    std::memset(out, 0x5a, sizeof out);
    FUZZ_CHECK(vorn::from_base58(as_text, out, capacity) == decoded.size());
    const size_t written = decoded.size() < capacity ? decoded.size() : capacity;
    FUZZ_CHECK(written == 0 || std::memcmp(out, decoded.data(), written) == 0);
    for (size_t i = written; i < sizeof out; ++i)
      FUZZ_CHECK(out[i] == 0x5a, "wrote past the decoded bytes");
  } catch (const vorn::exception& e) {
    FUZZ_CHECK(bad != std::string::npos, fuzz::describe(e));
    const vorn::variant* pos = e.get_log().front().get_data().find("pos");
    FUZZ_CHECK(pos && pos->as_uint64() == bad, "the error names the first character outside the alphabet: " +
                                                   fuzz::describe(e));
  }
  return 0;
}
