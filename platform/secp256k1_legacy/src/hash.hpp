#pragma once
// The hashes of the layer: a SHA-256 state for the range proofs' transcripts, and the one
// HMAC-SHA256, which serves the RFC 6979 nonces and the proofs' deterministic generator.
#include <cstddef>
#include <initializer_list>

#include <openssl/sha.h>

namespace secp256k1_legacy::detail {

/// Bytes handed to a hash in pieces.
struct piece {
  const void* data;
  size_t size;
};

/// SHA-256 on OpenSSL's low-level state, which is plain data: a transcript writes a prefix
/// once and finishes a copy of the state for each digest that begins with it, instead of
/// starting a context again each time. A failed OpenSSL call is remembered: `ok()` turns
/// false for good and every digest is zeros from then on, so that a caller checks once, after
/// its last digest.
class sha256_state {
 public:
  sha256_state();
  sha256_state(const sha256_state&) = delete;
  sha256_state& operator=(const sha256_state&) = delete;
  ~sha256_state();
  /// False once any call of this state has failed.
  bool ok() const { return _good; }
  /// Appends to the state.
  void write(const void* data, size_t length);
  /// out = SHA-256 of what was written followed by `pieces`; the state itself is kept. The
  /// copy that absorbed the pieces, which may be secret, is wiped.
  void finish_copy(std::initializer_list<piece> pieces, unsigned char out[32]) const;

 private:
  SHA256_CTX _ctx{};
  mutable bool _good;
};

/// HMAC-SHA256 that keeps its key pads: the SHA-256 states after the inner and the outer key
/// block, so that every MAC under one key hashes only its message and the inner digest. The
/// pads are secret and wiped with the object and on every new key.
class hmac_sha256 {
 public:
  hmac_sha256(const unsigned char* key, size_t key_length) { set_key(key, key_length); }
  hmac_sha256(const hmac_sha256&) = delete;
  hmac_sha256& operator=(const hmac_sha256&) = delete;
  ~hmac_sha256();

  /// Replaces the key, of at most 64 bytes (every key of the layer has 32); a longer one,
  /// which HMAC would hash first, makes `ok()` false.
  void set_key(const unsigned char* key, size_t key_length);
  /// out = HMAC(key, the pieces in order); `out` may overlap any piece. Returns false, with
  /// `out` zero, when SHA-256 failed here or in an earlier call with this object.
  bool mac(std::initializer_list<piece> pieces, unsigned char out[32]) const;
  bool mac(const void* data, size_t length, unsigned char out[32]) const {
    return mac({piece{data, length}}, out);
  }
  /// False once any SHA-256 call of this object has failed.
  bool ok() const { return _good; }

 private:
  SHA256_CTX _inner{}, _outer{};
  mutable bool _good = true;
};

}  // namespace secp256k1_legacy::detail
