// OpenSSL's low-level SHA-256 is the one interface that hands out the state after a block,
// which the HMAC's kept key pads are; its EVP form would allocate on every copy.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include "hash.hpp"

#include <cstring>

#include <vorn/core/secret.hpp>

namespace secp256k1_legacy::detail {

// A failed allocation clears _good, and the && chains in the other methods then keep the null
// context from reaching OpenSSL.
sha256_stream::sha256_stream() : _ctx(EVP_MD_CTX_new()), _good(_ctx != nullptr) {}
sha256_stream::~sha256_stream() { EVP_MD_CTX_free(_ctx); }  // freeing wipes the state

void sha256_stream::begin() {
  // Restarts the same context, so each digest runs begin, write, finish in that order.
  _good = _good && EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr) == 1;
}

void sha256_stream::write(const void* data, size_t length) {
  _good = _good && EVP_DigestUpdate(_ctx, data, length) == 1;
}

void sha256_stream::finish(unsigned char out[32]) {
  unsigned int len = 0;
  _good = _good && EVP_DigestFinal_ex(_ctx, out, &len) == 1 && len == 32;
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
