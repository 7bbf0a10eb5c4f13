// R1 public keys from their base58 text: a well-formed text whose key bytes OpenSSL decodes
// (or whose first byte is zero: the empty key) is read and written back as the same text;
// every other text is refused for its first fault.
#include <string>

#include <vorn/crypto/r1.hpp>

#include "fuzz.hpp"
#include "key_text.hpp"
#include "p256.hpp"

namespace r1 = vorn::crypto::r1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fuzz::key_text expected = fuzz::expect_key_text(text);
  const bool decoded = expected.what == fuzz::key_text::decoded;
  const bool empty = decoded && expected.key.data[0] == 0;
  vorn::ec_point point(decoded && !empty ? fuzz::p256::decode(expected.key.data, 33) : nullptr);
  try {
    const r1::public_key key = r1::public_key::from_base58(text);
    FUZZ_CHECK(decoded, "accepted \"" + text + "\"");
    if (empty) {
      FUZZ_CHECK(!key.valid(), "a zero first byte gives the empty key");
      return 0;
    }
    FUZZ_CHECK(point.obj, "accepted key bytes that OpenSSL refuses: " + fuzz::hex(expected.key.data, 33));
    FUZZ_CHECK(key.serialize() == expected.key);
    FUZZ_CHECK(key.to_base58() == text);
  } catch (const vorn::exception& e) {
    if (decoded) {
      FUZZ_CHECK(!empty && !point.obj, "refused a text of a point: " + fuzz::describe(e));
      FUZZ_CHECK(fuzz::first_format(e) == "error decoding public key", fuzz::describe(e));
    } else {
      fuzz::check_key_text_refusal(text, expected, e);
    }
  }
  return 0;
}
