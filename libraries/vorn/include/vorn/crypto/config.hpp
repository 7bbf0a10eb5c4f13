#pragma once
// Text prefixes of keys and signatures. The per-kind arrays are indexed by key kind:
// 0 is "K1" (secp256k1), 1 is "R1" (secp256r1). No separators are stored.

namespace vorn::crypto::config {

constexpr const char* public_key_legacy_prefix = "VLQ";
constexpr const char* public_key_base_prefix = "PUB";
constexpr const char* public_key_prefix[] = {"K1", "R1"};
constexpr const char* private_key_base_prefix = "PVT";
constexpr const char* private_key_prefix[] = {"K1", "R1"};
constexpr const char* signature_base_prefix = "SIG";
constexpr const char* signature_prefix[] = {"K1", "R1"};

}  // namespace vorn::crypto::config
