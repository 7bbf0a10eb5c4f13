#pragma once
// Signatures as the `vorn` tool reads and writes them: compact (65 bytes) or DER, given in
// hex on the command line or in a file in binary or hex; DER made, normalized to a low s and
// verified through OpenSSL.
#include <string>
#include <string_view>

#include <vorn/array.hpp>
#include <vorn/core/hash.hpp>
#include <vorn/crypto/k1.hpp>

namespace vorn_cli {

/// A signature as it was given, before any check but of its form.
struct signature_bytes {
  bool der = false;  ///< DER (its first byte is 0x30), else compact
  std::string bytes;
};

/// The signature in `content`: the text of --signature (hex), or with `from_file` the bytes
/// of a --signature-file, which holds it in binary or as hex text (white space around it is
/// dropped). Throws input_error naming `input` for text that is not hex and for an empty
/// signature.
signature_bytes read_signature(const std::string& input, std::string_view content, bool from_file);

/// A compact signature: 65 bytes with a header in 27..34. Throws input_error naming `input`.
vorn::ecc::compact_signature parse_compact(const std::string& input, const std::string& bytes);

/// True when `der` is strict DER of an ECDSA signature: two positive integers, minimally
/// encoded, and nothing after them.
bool is_strict_der(std::string_view der);

/// The DER encoding of the ECDSA signature (r, s), 32 bytes each, big-endian.
std::string der_signature(const unsigned char* r, const unsigned char* s);
/// `der` with s replaced by n - s when s lies above n / 2 and below n, for the group order
/// `order` (32 bytes, big-endian); otherwise `der` itself. Throws std::runtime_error when
/// OpenSSL fails or `der` is not strict DER.
std::string low_s(const std::string& der, const unsigned char* order);
/// ECDSA verification of the strict DER signature `der` of `digest` by the public point
/// `point` (65 bytes) of OpenSSL's group `group`.
bool verify_der(const char* group, const vorn::array<unsigned char, 65>& point,
                const vorn::sha256& digest, const std::string& der);

}  // namespace vorn_cli
