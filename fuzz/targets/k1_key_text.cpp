// K1 public keys from their base58 text. Every well-formed text is read, with no curve
// check, and written back as the same text; every other text is refused for its first fault.
#include <string>

#include <vorn/crypto/k1.hpp>

#include "fuzz.hpp"
#include "key_text.hpp"

using vorn::ecc::public_key;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fuzz::key_text expected = fuzz::expect_key_text(text);
  try {
    const public_key key = public_key::from_base58(text);
    FUZZ_CHECK(expected.what == fuzz::key_text::decoded, "accepted \"" + text + "\"");
    FUZZ_CHECK(key == public_key(expected.key));
    FUZZ_CHECK(public_key::to_base58(expected.key) == text);
    // 33 zero bytes are the empty key, which has no text of its own.
    if (key.valid()) FUZZ_CHECK(key.to_base58() == text);
  } catch (const vorn::exception& e) {
    fuzz::check_key_text_refusal(text, expected, e);
  }
  return 0;
}
