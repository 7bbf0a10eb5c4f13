#pragma once
// What a reader of checksummed key text (both curves) must make of a text: base58 of the
// 33 key bytes and the first four bytes of their SHA-256. A text longer than the longest
// base58 form of those 37 bytes is refused before it is decoded, so that its length costs
// nothing; the rest are decoded and their length and checksum checked, in that order.
#include <openssl/sha.h>

#include <cstring>
#include <string>

#include <vorn/array.hpp>
#include <vorn/core/base58.hpp>

#include "fuzz.hpp"

namespace fuzz {

struct key_text {
  enum outcome { too_long, bad_character, wrong_length, bad_checksum, decoded } what;
  vorn::array<char, 33> key;  // the key bytes, for `decoded`
};

/// The length of base58 of 37 bytes of 0xff, which no other 37 bytes exceed.
inline size_t longest_key_text() {
  static const size_t n = vorn::to_base58(std::string(37, '\xff').data(), 37).size();
  return n;
}

inline key_text expect_key_text(const std::string& text) {
  key_text r{key_text::decoded, {}};
  if (text.size() > longest_key_text()) return r.what = key_text::too_long, r;
  if (text.find_first_not_of("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz") !=
      std::string::npos)
    return r.what = key_text::bad_character, r;
  const std::vector<char> bytes = vorn::from_base58(text);
  if (bytes.size() != 37) return r.what = key_text::wrong_length, r;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), 33, digest);
  if (std::memcmp(digest, bytes.data() + 33, 4) != 0) return r.what = key_text::bad_checksum, r;
  std::memcpy(r.key.data, bytes.data(), 33);
  return r;
}

/// Checks that `e`, thrown by a reader of `text`, is the refusal that `expected` calls for.
inline void check_key_text_refusal(const std::string& text, const key_text& expected,
                                   const vorn::exception& e) {
  const std::string format = first_format(e);
  const bool character_error = format.rfind("base58 text has the character", 0) == 0;
  switch (expected.what) {
    case key_text::too_long:
      FUZZ_CHECK(!character_error, "a text of " + std::to_string(text.size()) +
                                       " characters was decoded before its length was refused");
      break;
    case key_text::bad_character:
      FUZZ_CHECK(character_error, describe(e));
      break;
    case key_text::wrong_length:
      FUZZ_CHECK(format == "s == sizeof(data): ", describe(e));
      break;
    case key_text::bad_checksum:
      FUZZ_CHECK(format == "memcmp( (char*)&check, data.data + sizeof(key), sizeof(check) ) == 0: ",
                 describe(e));
      break;
    case key_text::decoded:
      FUZZ_FAIL("refused a well-formed text \"" + text + "\": " + describe(e));
  }
}

}  // namespace fuzz
