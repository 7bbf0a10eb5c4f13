#pragma once
// Text prefixes of keys and signatures. The per-kind arrays are indexed by key kind:
// 0 is "K1" (secp256k1), 1 is "R1" (secp256r1). No separators are stored.

namespace vorn::crypto::config {

/// The prefix of a public key's legacy text form.
constexpr const char* public_key_legacy_prefix = "VLQ";
/// The prefix of a public key's text.
constexpr const char* public_key_base_prefix = "PUB";
/// The kind of a public key, by key kind.
constexpr const char* public_key_prefix[] = {"K1", "R1"};
/// The prefix of a private key's text.
constexpr const char* private_key_base_prefix = "PVT";
/// The kind of a private key, by key kind.
constexpr const char* private_key_prefix[] = {"K1", "R1"};
/// The prefix of a signature's text.
constexpr const char* signature_base_prefix = "SIG";
/// The kind of a signature, by key kind.
constexpr const char* signature_prefix[] = {"K1", "R1"};

}  // namespace vorn::crypto::config
