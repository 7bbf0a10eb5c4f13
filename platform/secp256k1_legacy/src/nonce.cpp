// RFC 6979 nonces with HMAC-SHA256, on OpenSSL's SHA-256. The current library offers the
// same generator, but its portable SHA-256 takes most of a signing's time, and canonical
// signing asks for rising attempt numbers, each of which reruns the generator from the
// start; OpenSSL's assembly SHA-256 and the HMAC's kept key pads keep that cost small.
#include <cstring>

#include <secp256k1_legacy/secp256k1.hpp>

#include <vorn/core/secret.hpp>

#include "hash.hpp"
#include "scalar.hpp"

namespace secp256k1_legacy {

int secp256k1_nonce_function_rfc6979(unsigned char* nonce32, const unsigned char* msg32,
                                     const unsigned char* key32, unsigned int attempt,
                                     const void* data) {
  if (!nonce32 || !msg32 || !key32) return 0;
  // The seed: secret, digest reduced modulo the order (the digest is public) and, when
  // given, 32 bytes of extra data.
  vorn::secret<96> seed;
  std::memcpy(seed.data(), key32, 32);
  detail::scalar::from_bytes_mod(msg32).to_bytes(seed.data() + 32);
  const size_t seed_len = data ? 96 : 64;
  if (data) std::memcpy(seed.data() + 64, data, 32);

  vorn::secret<32> k, v;
  std::memset(v.data(), 0x01, 32);
  static const unsigned char zero = 0x00, one = 0x01;
  const detail::piece v_piece{v.data(), 32}, seed_piece{seed.data(), seed_len};
  detail::hmac_sha256 h(k.data(), 32);
  h.mac({v_piece, {&zero, 1}, seed_piece}, k.data());
  h.set_key(k.data(), 32);
  h.mac(v.data(), 32, v.data());
  h.mac({v_piece, {&one, 1}, seed_piece}, k.data());
  h.set_key(k.data(), 32);
  h.mac(v.data(), 32, v.data());
  // Output `attempt` is reached through that many rejections of the outputs before it.
  for (unsigned int i = 0; h.ok() && i < attempt; ++i) {
    h.mac(v.data(), 32, v.data());
    h.mac({v_piece, {&zero, 1}}, k.data());
    h.set_key(k.data(), 32);
    h.mac(v.data(), 32, v.data());
  }
  if (!h.mac(v.data(), 32, v.data())) return 0;
  std::memcpy(nonce32, v.data(), 32);
  return 1;
}

}  // namespace secp256k1_legacy
