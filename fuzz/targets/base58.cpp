// Base58 in both directions: bytes come back from their text, and any text in the alphabet
// comes back from its bytes (leading zero bytes and leading "1"s match one for one, so the
// encoding is a bijection). A text with another character is refused, naming the first one.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > max_input) return 0;
  const std::vector<char> bytes(data, data + size);

  const std::string text = vorn::to_base58(bytes);
  FUZZ_CHECK(text == vorn::to_base58(bytes.data(), bytes.size()));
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
