// OpenSSL's low-level SHA-256 is the one interface whose state copies as plain data: the
// HMAC's kept key pads are such states, and so are the transcripts' prepared prefixes. Its EVP
// form would allocate on every copy.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include "hash.hpp"

#include <cstring>

#include <vorn/core/secret.hpp>

namespace secp256k1_legacy::detail {

sha256_state::sha256_state() : _good(SHA256_Init(&_ctx) == 1) {}
sha256_state::~sha256_state() { vorn::secure_clear(_ctx); }

void sha256_state::write(const void* data, size_t length) {
  _good = _good && SHA256_Update(&_ctx, data, length) == 1;
}

void sha256_state::finish_copy(std::initializer_list<piece> pieces, unsigned char out[32]) const {
  SHA256_CTX c = _ctx;
  for (const piece& p : pieces) _good = _good && SHA256_Update(&c, p.data, p.size) == 1;
  _good = _good && SHA256_Final(out, &c) == 1;
  vorn::secure_clear(c);
  if (!_good) std::memset(out, 0, 32);
}

hmac_sha256::~hmac_sha256() {
  vorn::secure_clear(_inner);
  vorn::secure_clear(_outer);
}

void hmac_sha256::set_key(const unsigned char* key, size_t key_length) {
  vorn::secret<64> block;
  // Clearing _good here also skips the copy below, which would otherwise run past the 64-byte
  // block.
  if (key_length > block.size()) _good = false;
  if (_good && key_length > 0) std::memcpy(block.data(), key, key_length);
  unsigned char* b = block.data();
  for (int i = 0; i < 64; ++i) b[i] ^= 0x36;
  _good = _good && SHA256_Init(&_inner) == 1 && SHA256_Update(&_inner, b, 64) == 1;
  // One XOR removes the inner pad and applies the outer: a key byte k held as k ^ 0x36 becomes k ^
  // 0x5c.
  for (int i = 0; i < 64; ++i) b[i] ^= 0x36 ^ 0x5c;
  _good = _good && SHA256_Init(&_outer) == 1 && SHA256_Update(&_outer, b, 64) == 1;
}

// Although const, this may update _good, so one object must not be used by two threads at once.
bool hmac_sha256::mac(std::initializer_list<piece> pieces, unsigned char out[32]) const {
  // Works on a copy, so that _inner stays at the state after the key block for the next MAC.
  SHA256_CTX c = _inner;
  for (const piece& p : pieces) _good = _good && SHA256_Update(&c, p.data, p.size) == 1;
  vorn::secret<32> inner;
  _good = _good && SHA256_Final(inner.data(), &c) == 1;
  c = _outer;
  // `out` is first written here, after every piece has been read, which is what lets it overlap
  // them.
  _good = _good && SHA256_Update(&c, inner.data(), 32) == 1 && SHA256_Final(out, &c) == 1;
  vorn::secure_clear(c);
  if (!_good) std::memset(out, 0, 32);
  return _good;
}

}  // namespace secp256k1_legacy::detail
