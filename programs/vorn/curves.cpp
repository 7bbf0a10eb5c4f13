/*
 * Turns text, raw bytes or a file into a public key checked to lie on the chosen curve.
 * parse_public picks between key text and file; text is decoded by parse_public_text, which passes
 * its 33 bytes to public_from_bytes for the point check. Failures surface as input_error naming
 * the caller's input.
 */
#include "curves.hpp"

#include <cstring>

#include "key_file_io.hpp"
#include "messages.hpp"

namespace vorn_cli {

template <typename C>
typename C::public_key public_from_bytes(const std::string& input, std::string_view bytes) {
  const std::string not_point =
      std::string("not a point of ") + C::title + "; is it " + other_curve<C>::key_phrase + "?";
  // The length is settled before the fixed-size copies below. Later failures, thrown or not, fall
  // through to the one error at the end, which suggests the other curve.
  if (bytes.size() != 33 && bytes.size() != 65)
    throw input_error(input, "a public key is 33 or 65 bytes, got " + std::to_string(bytes.size()));
  try {
    if (bytes.size() == 33) {
      vorn::ecc::public_key_data d;
      std::memcpy(d.data, bytes.data(), 33);
      typename C::public_key key(d);
      // Decoding is lazy for K1: the uncompressed form proves the point.
      (void)key.serialize_ecc_point();
      if (key.valid()) return key;
    } else {
      vorn::ecc::public_key_point_data d;
      std::memcpy(d.data, bytes.data(), 65);
      typename C::public_key key(d);
      if (key.valid()) return key;
    }
  } catch (const std::exception&) {
  }
  throw input_error(input, not_point);
}

template <typename C>
typename C::public_key parse_public_text(const std::string& input, const std::string& text) {
  if (looks_private(text))
    throw input_error(input,
                      "this is a private key; pass private keys on standard input or with "
                      "--secret-file, never on the command line");
  vorn::ecc::public_key_data bytes;
  try {
    // The K1 class decodes the text for both curves; whether the bytes are a point of `C` is
    // decided by public_from_bytes.
    bytes = vorn::ecc::public_key::from_base58(text).serialize();
  } catch (const std::exception& e) {
    std::string why = library_message(e);
    // These prefixes match the library's own assertion texts; if its wording changes, the raw
    // message is shown instead.
    if (why.rfind("s == sizeof(data)", 0) == 0)
      why = "wrong length";
    else if (why.rfind("memcmp(", 0) == 0)
      why = "checksum does not match";
    throw input_error(input, "not a public key text (" + why + ")");
  }
  return public_from_bytes<C>(input, std::string_view(bytes.data, 33));
}

namespace {

// A key text is base58 and at most 64 characters; anything else names a file.
bool is_key_text(const std::string& value) {
  static constexpr std::string_view alphabet =
      "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
  return !value.empty() && value.size() <= 64 &&
         value.find_first_not_of(alphabet) == std::string::npos;
}

}  // namespace

template <typename C>
typename C::public_key parse_public(const std::string& input, const std::string& value) {
  // A bare file name made of base58 characters is read as key text, so such a file needs a path
  // like ./key. "-" is outside the alphabet and goes to the file reader.
  if (is_key_text(value) || looks_private(value)) return parse_public_text<C>(input, value);
  return public_from_file<C>(input, value);
}

template <typename C>
point65 point_of(const typename C::public_key& k) {
  const auto p = k.serialize_ecc_point();
  point65 out;
  std::memcpy(out.data, p.data, 65);
  return out;
}

#define VORN_CLI_CURVE(C)                                                              \
  template C::public_key public_from_bytes<C>(const std::string&, std::string_view);   \
  template C::public_key parse_public_text<C>(const std::string&, const std::string&); \
  template C::public_key parse_public<C>(const std::string&, const std::string&);      \
  template point65 point_of<C>(const C::public_key&);
// The templates are defined in this source file, so other files can link only to the curves
// instantiated here.
VORN_CLI_CURVE(k1_curve)
VORN_CLI_CURVE(r1_curve)
#undef VORN_CLI_CURVE

}  // namespace vorn_cli
