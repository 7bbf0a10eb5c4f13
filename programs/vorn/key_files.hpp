#pragma once
// Key files and DER signatures through OpenSSL's encoders and decoders: private keys in
// PKCS#8 or SEC1 ("EC PRIVATE KEY"), public keys in SubjectPublicKeyInfo, PEM or DER.
#include <string>

#include "errors.hpp"
#include "secrets.hpp"

namespace vorn_cli::key_files {

enum class form { pem, der };
/// "pem" or "der"; throws input_error naming `input` for another text.
form parse_form(const std::string& input, const std::string& text);

/// The private key `secret` (with its 65-byte public point `pub65`) of OpenSSL's group
/// `group`, as PKCS#8 or, with `sec1`, as SEC1. The result is a secret: the caller wipes it.
std::string encode_private(const char* group, const secret32& secret, const std::string& pub65,
                           form f, bool sec1);
/// The public point `pub65` of `group` as SubjectPublicKeyInfo.
std::string encode_public(const char* group, const std::string& pub65, form f);

/// What a key file holds: its curve's OpenSSL group name, the secret if it is a private key,
/// and the public point as the file gives it (33 or 65 bytes).
struct decoded {
  std::string group;
  bool has_private = false;
  secret32 secret;
  std::string pub;
};
/// Reads a key file in `f`. Throws input_error naming `input` when it holds no EC key of
/// the form; its bytes are never repeated.
decoded decode(const std::string& input, const std::string& data, form f);

}  // namespace vorn_cli::key_files
