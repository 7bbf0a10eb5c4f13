#pragma once
// The hashes of the layer: a SHA-256 stream for the range proofs' transcripts, and the one
// HMAC-SHA256, which serves the RFC 6979 nonces and the proofs' deterministic generator.
#include <cstddef>
#include <initializer_list>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace secp256k1_legacy::detail {

/// SHA-256 over several pieces, reusing one OpenSSL context. A failed OpenSSL call is
/// remembered: `ok()` turns false for good and `finish` writes zeros from then on, so that a
/// caller checks once, after its last digest.
class sha256_stream {
 public:
  sha256_stream();
  sha256_stream(const sha256_stream&) = delete;
  sha256_stream& operator=(const sha256_stream&) = delete;
  ~sha256_stream();
  /// False once any call of the stream has failed (or its context could not be made).
  bool ok() const { return _good; }
  void begin();
  void write(const void* data, size_t length);
  void finish(unsigned char out[32]);

 private:
  EVP_MD_CTX* _ctx;
  bool _good;
};

/// Bytes handed to a MAC in pieces.
struct piece {
  const void* data;
  size_t size;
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
