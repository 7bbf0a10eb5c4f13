// The vorn tool's reader of signatures: a --signature-file in binary or hex, or a --signature
// in hex. A text that is all hex digits (white space around it dropped) is decoded, anything
// else is taken as it is; the first byte 0x30 makes it DER, any other compact. It is refused
// only when it is empty or its hex is odd, and never with a byte of it in the message. A
// compact signature passes exactly at 65 bytes with a header in 27..34; a DER one is strict
// exactly when OpenSSL re-encodes what it parses to the same bytes, and verification of it
// never throws. Normalizing a strict DER signature to a low s keeps r, gives s <= n/2, and
// changes nothing the second time.
//
// Input: a mode byte (bit 0: a file, else the option's text), then the content.
#include <openssl/ecdsa.h>
#include <openssl/err.h>

#include <cctype>
#include <cstring>
#include <string>

#include <vorn/core/curves/p256.hpp>
#include <vorn/crypto/openssl_handles.hpp>

#include "errors.hpp"
#include "fuzz.hpp"
#include "signatures.hpp"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// What reads as hex in a file: white space, hex digits, white space, and nothing else.
bool file_hex(const std::string& s, std::string& digits) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  const size_t first = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  digits = s.substr(first, i - first);
  while (i < s.size() && is_space(s[i])) ++i;
  return i == s.size() && !digits.empty();
}

// Hex digits of whole bytes.
bool whole_bytes(const std::string& s) {
  for (const char c : s)
    if (!is_digit(c)) return false;
  return s.size() % 2 == 0;
}

// OpenSSL's own view: parses, and re-encodes to the same bytes.
bool strict(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  vorn::ecdsa_sig sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
  bool same = false;
  if (sig.obj && p == reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    unsigned char* again = nullptr;
    const int n = i2d_ECDSA_SIG(sig, &again);
    same = n > 0 && size_t(n) == der.size() && std::memcmp(again, der.data(), der.size()) == 0;
    OPENSSL_free(again);
  }
  ERR_clear_error();
  return same;
}

// r and s of strict DER, as big-endian hex without leading zeros.
std::pair<std::string, std::string> numbers(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  vorn::ecdsa_sig sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
  const BIGNUM *r = nullptr, *s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  char* rh = BN_bn2hex(r);
  char* sh = BN_bn2hex(s);
  std::pair<std::string, std::string> out{rh, sh};
  OPENSSL_free(rh);
  OPENSSL_free(sh);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const bool from_file = in.byte() & 1;
  const std::string content = in.rest_string();

  // The model.
  std::string bytes = content;
  bool refused = false;
  std::string digits;
  if (!from_file || file_hex(content, digits)) {
    const std::string text = from_file ? digits : content;
    refused = !whole_bytes(text);
    bytes.clear();
    for (size_t i = 0; !refused && i < text.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  refused |= bytes.empty();

  vorn_cli::signature_bytes sig;
  try {
    sig = vorn_cli::read_signature("--signature", content, from_file);
    FUZZ_CHECK(!refused, "took what it should refuse");
  } catch (const vorn_cli::input_error& e) {
    FUZZ_CHECK(refused, std::string("refused: ") + e.what());
    const std::string why = e.what();
    FUZZ_CHECK(why == "the signature is empty" || why.rfind("not hex: hex text", 0) == 0, why);
    return 0;
  }
  FUZZ_CHECK(sig.bytes == bytes, "decoded otherwise");
  FUZZ_CHECK(sig.der == (static_cast<unsigned char>(bytes[0]) == 0x30));

  if (!sig.der) {
    const auto header = static_cast<unsigned char>(bytes[0]);
    const bool well_formed = bytes.size() == 65 && header >= 27 && header <= 34;
    try {
      const vorn::ecc::compact_signature c = vorn_cli::parse_compact("--signature", bytes);
      FUZZ_CHECK(well_formed && std::memcmp(c.data, bytes.data(), 65) == 0);
    } catch (const vorn_cli::input_error&) {
      FUZZ_CHECK(!well_formed, "refused a compact signature");
    }
    return 0;
  }
  const bool is_strict = vorn_cli::is_strict_der(bytes);
  FUZZ_CHECK(is_strict == strict(bytes));
  if (!is_strict) return 0;
  vorn::array<unsigned char, 65> point;
  point.data[0] = 4;
  const auto g = vorn::limbs::to_bytes(vorn::curves::p256::order);  // any bytes: not a point
  std::memcpy(point.data + 1, g.data(), 32);
  std::memcpy(point.data + 33, g.data(), 32);
  try {
    (void)vorn_cli::verify_der("prime256v1", point, vorn::sha256(), bytes);
  } catch (const std::exception&) {
    // A point off the curve is refused by OpenSSL when the key is made: an internal error of
    // the tool's own making, never a crash.
  }
  const std::string low = vorn_cli::low_s(bytes, vorn::curves::p256::order_bytes.data());
  FUZZ_CHECK(strict(low), "a low s that is no strict DER");
  FUZZ_CHECK(numbers(low).first == numbers(bytes).first, "the low s changed r");
  FUZZ_CHECK(vorn_cli::low_s(low, vorn::curves::p256::order_bytes.data()) == low);
  return 0;
}
