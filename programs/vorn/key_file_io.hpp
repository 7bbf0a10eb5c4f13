#pragma once
// Key files (PKCS#8, SEC1 and SubjectPublicKeyInfo, PEM or DER, plain or encrypted) as the
// `vorn` tool reads and writes them: the library's codec, with its errors in the tool's
// words and its passphrases from the tool's sources.
#include <span>
#include <string>

#include <vorn/core/secret.hpp>

#include "curves.hpp"
#include "secrets.hpp"

namespace vorn_cli {

/// A key read from a file, checked: its curve, its layout, and its secret when it has one.
using key_file = vorn::crypto::key_files::key;

/// The key that the file `bytes` holds, PEM or DER, private or public, of either curve; an
/// encrypted one is opened with the passphrase from `passphrase`, asked for only then.
/// Throws input_error naming `input` and saying what the file holds when it is no such key.
key_file read_key_file(const std::string& input, std::span<const unsigned char> bytes,
                       const passphrase_options& passphrase);

/// The private key `secret` with its point `point` as a file: PEM or DER, PKCS#8 or with
/// `sec1` SEC1; with a passphrase, encrypted PKCS#8. The result is secret.
vorn::secret_buffer private_key_file(curve_id which, const secret32& secret, const point65& point,
                                     bool pem, bool sec1, const vorn::secret_buffer* passphrase);
/// The public point `point` as SubjectPublicKeyInfo, PEM or DER.
std::string public_key_file(curve_id which, const point65& point, bool pem);

/// The public key of a PEM or DER file `path` ('-': standard input) of curve `C`. Throws
/// input_error naming `input` when the file holds no public key of `C`.
template <typename C>
typename C::public_key public_from_file(const std::string& input, const std::string& path);

}  // namespace vorn_cli
